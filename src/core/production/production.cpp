/*
 * Looks up a production's scripts by id and maps its two lists to and from JSON. A missing list
 * reads as empty, while an error inside an entry fails the whole read.
 */
#include "core/production/production.h"

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

const ProductionScript* Production::script(const std::optional<std::string>& id) const {
  // Without an id there is nothing to match, so no script stands in as a default.
  if (!id) return nullptr;
  for (const ProductionScript& s : scripts)
    if (s.id == *id) return &s;
  return nullptr;
}

Result<Production, DecodeError> JsonCodec<Production>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  Production p;
  p.scripts = TRY(o.get_or<std::vector<ProductionScript>>("scripts", std::vector<ProductionScript>{}));
  p.takes = TRY(o.get_or<std::vector<ProductionTake>>("takes", std::vector<ProductionTake>{}));
  return p;
}

Json JsonCodec<Production>::write(const Production& p) {
  return Json::from(ObjOut().put("scripts", p.scripts).put("takes", p.takes));
}

}  // namespace corvelin
