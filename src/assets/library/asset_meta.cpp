/*
 * Builds an asset's JSON record, passing the ISO date encoder down to asset and licence and
 * leaving absent parts out.
 */
#include "assets/library/asset_meta.h"

#include "core/json/obj_out.h"

namespace corvelin {

Json AssetMeta::to_iso_json() const {
  ObjOut out;
  out.put_json("asset", Asset::encode(asset, iso_date_json));
  if (licence) out.put_json("licence", licence->encode(iso_date_json));
  if (normalised) out.put_json("normalised", to_json(*normalised));
  return Json::from(std::move(out));
}

}  // namespace corvelin
