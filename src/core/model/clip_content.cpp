/*
 * Converts a clip's content between its variant and JSON. Reading walks the object's members and
 * returns at the first key it knows. Media and solid payloads are taken apart by the two small
 * readers here, while text, graphic, layout and zoom payloads go through req with their own types.
 * Writing visits the variant and gives an object with a single key.
 */
#include "core/model/clip_content.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/overloaded.h"

namespace corvelin {

namespace {

Result<ClipContent, DecodeError> read_media(const Json& payload) {
  const Obj o = TRY(Obj::of(payload));
  return ClipContent::media(TRY(o.req<std::string>("mediaID")));
}

Result<ClipContent, DecodeError> read_solid(const Json& payload) {
  const Obj o = TRY(Obj::of(payload));
  // The default stands in for a whole colour, not for its parts: {"r":1} fails at color.g instead
  // of taking g from opaque black.
  return ClipContent::solid(TRY(o.get_or<RGBA>("color", RGBA{0, 0, 0, 1})));
}

}  // namespace

Result<ClipContent, DecodeError> JsonCodec<ClipContent>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // Members are held in byte order of their keys, so the first case key met is the one that sorts first.
  for (const Member& m : o.object()) {
    const std::string& key = m.key;
    if (key == "adjustment") return ClipContent::adjustment();
    // Going through o with the key, not through m.value, is what puts "graphic" at the front of an
    // error's path.
    if (key == "graphic") return ClipContent::graphic(TRY(o.req<GraphicContent>(key)));
    if (key == "layout") return ClipContent::layout(TRY(o.req<LayoutRegion>(key)));
    if (key == "media") return read_media(m.value);
    if (key == "solid") return read_solid(m.value);
    if (key == "text") return ClipContent::text(TRY(o.req<TextContent>(key)));
    if (key == "zoom") return ClipContent::zoom(TRY(o.req<ZoomRegion>(key)));
  }
  return unexpected(
      DecodeError::create("Clip content needs one of: media, text, graphic, solid, adjustment, layout, zoom"));
}

Json JsonCodec<ClipContent>::write(const ClipContent& c) {
  // A new alternative in the variant needs a lambda here to compile; the key chain in read gives
  // no such reminder.
  return std::visit(
      Overloaded{
          [](const MediaContent& m) {
            return Json::from(ObjOut().put_json("media", Json::from(ObjOut().put("mediaID", m.mediaID))));
          },
          [](const TextContent& t) { return Json::from(ObjOut().put("text", t)); },
          [](const GraphicContent& g) { return Json::from(ObjOut().put("graphic", g)); },
          [](const SolidContent& s) {
            return Json::from(ObjOut().put_json("solid", Json::from(ObjOut().put("color", s.color))));
          },
          [](const AdjustmentContent&) { return Json::from(ObjOut().put_json("adjustment", Json(Object{}))); },
          [](const LayoutRegion& r) { return Json::from(ObjOut().put("layout", r)); },
          [](const ZoomRegion& r) { return Json::from(ObjOut().put("zoom", r)); },
      },
      c.value);
}

}  // namespace corvelin
