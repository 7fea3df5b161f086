/*
 * Reads and writes the person cut-out and its repair masks as JSON. A cut-out reads its masks as a
 * list, which brings in the mask codec above it, and an error in a field ends the read at once
 * through TRY.
 */
#include "core/model/cutout.h"

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<Mask, DecodeError> JsonCodec<Mask>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // Supplies the defaults, so they are stated once, in the struct's initialisers, and a change
  // there reaches reading as well.
  const Mask d;
  Mask m;
  m.shape = TRY(o.get_or<MaskShape>("shape", d.shape));
  m.mode = TRY(o.get_or<MaskMode>("mode", d.mode));
  // The one key without a fallback: {} fails here, after shape and mode took their defaults.
  m.rect = TRY(o.req<Rect>("rect"));
  m.cornerRadius = TRY(o.get_or<double>("cornerRadius", d.cornerRadius));
  m.feather = TRY(o.get_or<double>("feather", d.feather));
  return m;
}

Json JsonCodec<Mask>::write(const Mask& m) {
  return Json::from(ObjOut()
                        .put("shape", m.shape)
                        .put("mode", m.mode)
                        .put("rect", m.rect)
                        .put("cornerRadius", m.cornerRadius)
                        .put("feather", m.feather));
}

Result<Cutout, DecodeError> JsonCodec<Cutout>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const Cutout d;
  Cutout c;
  c.enabled = TRY(o.get_or<bool>("enabled", d.enabled));
  c.mode = TRY(o.get_or<CutoutMode>("mode", d.mode));
  c.edgeFeather = TRY(o.get_or<double>("edgeFeather", d.edgeFeather));
  c.choke = TRY(o.get_or<double>("choke", d.choke));
  // A missing or null list gives no masks.
  c.repairMasks = TRY(o.get_or<std::vector<Mask>>("repairMasks", d.repairMasks));
  return c;
}

Json JsonCodec<Cutout>::write(const Cutout& c) {
  return Json::from(ObjOut()
                        .put("enabled", c.enabled)
                        .put("mode", c.mode)
                        .put("edgeFeather", c.edgeFeather)
                        .put("choke", c.choke)
                        .put("repairMasks", c.repairMasks));
}

}  // namespace corvelin
