/*
 * Decodes a preset member by member, and the first member that fails ends the read with its error,
 * so order decides which is reported.
 */
#include "core/kit/scene_preset.h"

#include "core/json/obj.h"

namespace corvelin {

Result<ScenePreset, DecodeError> JsonCodec<ScenePreset>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ScenePreset p;
  p.scene = TRY(o.req<JSONValue>("scene"));
  p.id = TRY(o.req<std::string>("id"));
  p.name = TRY(o.req<std::string>("name"));
  p.summary = TRY(o.req<std::string>("summary"));
  p.pack = TRY(o.opt<std::string>("pack"));
  return p;
}

}  // namespace corvelin
