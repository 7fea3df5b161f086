/*
 * Reads an effect from JSON and writes it back, stopping at the first field that fails to decode;
 * parameters are not compared with the catalogue.
 */
#include "core/params/effect.h"

#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<Effect, DecodeError> JsonCodec<Effect>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Effect e;
  e.id = TRY(o.get_or<std::string>("id", [] { return ids::make("fx"); }));
  e.type = TRY(o.req<std::string>("type"));
  e.enabled = TRY(o.get_or<bool>("enabled", true));
  // The extra parentheses keep the comma in the map type from splitting the macro's argument.
  e.params = TRY((o.get_or<std::map<std::string, ParamValue>>("params", std::map<std::string, ParamValue>{})));
  return e;
}

Json JsonCodec<Effect>::write(const Effect& e) {
  return Json::from(ObjOut().put("id", e.id).put("type", e.type).put("enabled", e.enabled).put("params", e.params));
}

}  // namespace corvelin
