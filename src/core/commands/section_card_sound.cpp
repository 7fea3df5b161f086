/*
 * Converts a section card's sound to and from a JSON object, both directions using the same three
 * keys, with an absent gain or offset left absent rather than filled with its default.
 */
#include "core/commands/section_card_sound.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<SectionCardSound, DecodeError> JsonCodec<SectionCardSound>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  SectionCardSound s;
  s.mediaID = TRY(o.req<std::string>("mediaID"));
  s.gainDB = TRY(o.opt<double>("gainDB"));
  s.offset = TRY(o.opt<Time>("offset"));
  return s;
}

Json JsonCodec<SectionCardSound>::write(const SectionCardSound& sound) {
  return Json::from(
      ObjOut().put("mediaID", sound.mediaID).put_opt("gainDB", sound.gainDB).put_opt("offset", sound.offset));
}

}  // namespace corvelin
