#pragma once
// The licence record a provider gives for one asset, and the rules over licence names that decide which
// assets the system can't use in a video at all and what the others ask of the user.

#include <optional>
#include <string>
#include <string_view>

#include "assets/asset.h"
#include "core/json/json.h"
#include "core/time/date.h"

namespace corvelin {

struct AssetLicence {
  std::string name;  // as shown to the user
  std::optional<std::string> spdx;
  LicenceClass licence_class = LicenceClass::unknown;
  std::optional<std::string> url;  // of the licence text
  std::optional<std::string> text;
  std::optional<std::string> holder;
  std::optional<std::string> credit_line;
  std::optional<std::string> certificate;
  std::optional<std::string> source_url;  // where the asset came from
  std::optional<std::string> notes;
  Date captured_at;

  // Whether both say the same thing, whenever each was captured: every field but captured_at equal.
  bool has_same_terms(const AssetLicence& other) const;
  // "name", "licenceClass" and "capturedAt" always, the optional texts only when present.
  Json encode(AssetDateWriter write_date) const;

  friend bool operator==(const AssetLicence&, const AssetLicence&) = default;
};

// Rules over a licence name (an SPDX identifier or a title), compared after full Unicode upper-casing.
struct LicencePolicy {
  // GPL-family, non-commercial, share-alike and no-derivatives licences.
  static bool is_excluded(std::string_view name);
  // CC0, public-domain and permissive licences need no credit, CC-BY needs one, anything else (and every
  // excluded licence) is unknown.
  static LicenceClass licence_class(std::string_view name);
};

}  // namespace corvelin
