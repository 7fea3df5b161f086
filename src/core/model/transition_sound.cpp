/*
 * Converts a transition's sound request to and from JSON; the first key that fails to read ends
 * the read.
 */
#include "core/model/transition_sound.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<TransitionSound, DecodeError> JsonCodec<TransitionSound>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TransitionSound s;
  s.mediaID = TRY(o.req<std::string>("mediaID"));
  // Absent stays absent here, so no default gets fixed in the stored text.
  s.gainDB = TRY(o.opt<double>("gainDB"));
  s.offset = TRY(o.opt<Time>("offset"));
  return s;
}

Json JsonCodec<TransitionSound>::write(const TransitionSound& s) {
  return Json::from(ObjOut().put("mediaID", s.mediaID).put_opt("gainDB", s.gainDB).put_opt("offset", s.offset));
}

}  // namespace corvelin
