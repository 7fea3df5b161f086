/*
 * Reads and writes graphics as JSON in three nested levels: a graphic holds layers, and a layer
 * may hold a glass material. Each level's codec calls on the next through the typed getters, and
 * the first error ends the whole read.
 */
#include "core/model/graphic_content.h"

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<GlassMaterial, DecodeError> JsonCodec<GlassMaterial>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  GlassMaterial g;
  g.blur = TRY(o.opt<double>("blur"));
  g.tint = TRY(o.opt<std::string>("tint"));
  g.edge = TRY(o.opt<double>("edge"));
  return g;
}

Json JsonCodec<GlassMaterial>::write(const GlassMaterial& g) {
  return Json::from(ObjOut().put_opt("blur", g.blur).put_opt("tint", g.tint).put_opt("edge", g.edge));
}

Result<GraphicLayer, DecodeError> JsonCodec<GraphicLayer>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  GraphicLayer l;
  l.id = TRY(o.req<std::string>("id"));
  // A helper reads the depth because an unknown word must give front, not an error.
  l.depth = TRY(read_depth_or_front(o, "depth"));
  l.glass = TRY(o.opt<GlassMaterial>("glass"));
  return l;
}

Json JsonCodec<GraphicLayer>::write(const GraphicLayer& l) {
  return Json::from(ObjOut().put("id", l.id).put("depth", l.depth).put_opt("glass", l.glass));
}

Result<GraphicContent, DecodeError> JsonCodec<GraphicContent>::read(const Json& j) {
  using Props = std::map<std::string, ParamValue>;
  const Obj o = TRY(Obj::of(j));
  GraphicContent g;
  g.template_name = TRY(o.req<std::string>("template"));
  g.props = TRY(o.get_or<Props>("props", Props{}));
  // Kept as plain text: its contents are not parsed here, so reading does not check them.
  g.propsJSON = TRY(o.opt<std::string>("propsJSON"));
  g.layers = TRY(o.get_or<std::vector<GraphicLayer>>("layers", std::vector<GraphicLayer>{}));
  return g;
}

Json JsonCodec<GraphicContent>::write(const GraphicContent& g) {
  ObjOut out;
  out.put("template", g.template_name).put("props", g.props).put_opt("propsJSON", g.propsJSON);
  // The condition is why the builder is a named variable here, moved from at the end, and not one
  // chained expression.
  if (!g.layers.empty()) out.put("layers", g.layers);
  return Json::from(std::move(out));
}

}  // namespace corvelin
