/*
 * Converts timeline markers to and from JSON. Only "time" must be present; the other keys have a
 * fallback, but a value of the wrong type in one of them still fails the whole marker.
 */
#include "core/model/marker.h"

#include "core/ids/ids.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<MarkerKind, DecodeError> JsonCodec<MarkerKind>::read(const Json& j) {
  const auto* word = j.as_string();
  // The number 2 ends here as an error, while the text "bookmark" goes on and becomes a plain
  // marker.
  if (!word) return unexpected(DecodeError::create("expected a string"));
  return marker_kind_from_raw(*word);
}

Result<Marker, DecodeError> JsonCodec<Marker>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Marker m;
  // The default is a function, so this line makes no identifier itself. Two reads of the same JSON
  // without an "id" give unequal markers.
  m.id = TRY(o.get_or<std::string>("id", [] { return ids::make("mk"); }));
  m.time = TRY(o.req<Time>("time"));
  m.duration = TRY(o.get_or<Time>("duration", Time{}));
  m.name = TRY(o.get_or<std::string>("name", std::string()));
  m.kind = TRY(o.get_or<MarkerKind>("kind", MarkerKind::marker));
  m.note = TRY(o.opt<std::string>("note"));
  return m;
}

Json JsonCodec<Marker>::write(const Marker& m) {
  return Json::from(ObjOut()
                        .put("id", m.id)
                        .put("time", m.time)
                        .put("duration", m.duration)
                        .put("name", m.name)
                        .put("kind", m.kind)
                        .put_opt("note", m.note));
}

}  // namespace corvelin
