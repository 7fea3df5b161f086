/*
 * Reads and writes a clip's override for one output format, keeping "not set" apart from a set
 * value.
 */
#include "core/model/format_override.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<FormatOverride, DecodeError> JsonCodec<FormatOverride>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  FormatOverride f;
  f.transform = TRY(o.opt<Transform>("transform"));
  f.crop = TRY(o.opt<Crop>("crop"));
  f.hidden = TRY(o.get_or<bool>("hidden", false));
  // opt keeps three states: true, false and absent. A default of false would turn "keep the clip's
  // switch" into "off".
  f.cutout = TRY(o.opt<bool>("cutout"));
  return f;
}

Json JsonCodec<FormatOverride>::write(const FormatOverride& f) {
  return Json::from(ObjOut()
                        .put_opt("transform", f.transform)
                        .put_opt("crop", f.crop)
                        .put("hidden", f.hidden)
                        .put_opt("cutout", f.cutout));
}

}  // namespace corvelin
