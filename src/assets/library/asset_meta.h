#pragma once
// The "meta.json" beside an asset's files: the asset record, its licence on record and what normalising found,
// with ISO-8601 dates. It describes a finished asset, so it is written only after the normalised files are
// complete.

#include <optional>

#include "assets/asset.h"
#include "assets/asset_licence.h"
#include "assets/normalise/asset_normaliser.h"
#include "core/json/json.h"

namespace corvelin {

struct AssetMeta {
  Asset asset;
  std::optional<AssetLicence> licence;
  std::optional<NormalisedAsset> normalised;

  // "asset", and "licence" and "normalised" when present.
  Json to_iso_json() const;

  friend bool operator==(const AssetMeta&, const AssetMeta&) = default;
};

}  // namespace corvelin
