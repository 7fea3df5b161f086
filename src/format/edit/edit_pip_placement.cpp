/*
 * Decodes the older corner placement from JSON; the first error ends the read.
 */
#include "format/edit/edit_pip_placement.h"

#include "core/json/obj.h"

namespace corvelin {

using format::EditPiPCorner;
using format::EditPiPPlacement;

Result<EditPiPPlacement, DecodeError> JsonCodec<EditPiPPlacement>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // The fallbacks come from a default-built record, so changing the struct's initialisers changes
  // them too.
  const EditPiPPlacement d;
  EditPiPPlacement p;
  p.corner = TRY(o.get_or<EditPiPCorner>("corner", d.corner));
  p.relative_height = TRY(o.get_or<double>("relativeHeight", d.relative_height));
  p.margin = TRY(o.get_or<double>("margin", d.margin));
  return p;
}

}  // namespace corvelin
