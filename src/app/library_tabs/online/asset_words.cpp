/*
 * Turns asset, licence and search values into the words and yes-or-no answers the online views
 * show. The functions keep no state and change none of their arguments, so they can be called in
 * any order. Missing, empty and not-finite values are settled here by falling back to another
 * source or to no value.
 */
#include "app/library_tabs/online/asset_words.h"

#include <cmath>

#include <fmt/format.h>

#include "core/text/ascii_text.h"

namespace corvelin::app::library_tabs::online {

Time playhead_flicks(double seconds) {
  if (!std::isfinite(seconds)) return Time{0};
  return Time::from_seconds(seconds);
}

std::optional<std::string> duration_badge(const std::optional<double>& seconds) {
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return std::nullopt;
  return fmt::format("{:.0f}s", *seconds);
}

std::string_view licence_word(LicenceClass licence_class) {
  // There is no `default`, so a compiler can warn when a new class isn't handled; `unknown` and
  // any stray value reach the fallback below.
  switch (licence_class) {
    case LicenceClass::noCredit: return "No credit";
    case LicenceClass::creditNeeded: return "Credit needed";
    case LicenceClass::subscription: return "Subscription";
    case LicenceClass::aiGenerated: return "AI generated";
    case LicenceClass::unknown: break;
  }
  return "Unknown licence";
}

std::string_view credit_label(LicenceClass licence_class) {
  return licence_class == LicenceClass::creditNeeded || licence_class == LicenceClass::unknown ? "Credit needed"
                                                                                               : "Credit, optional";
}

CardWords card_words(const AssetDetails& details) {
  const Asset& asset = details.tile.asset;
  const AssetLicence* record = details.licence ? &*details.licence : nullptr;
  CardWords words;
  words.licence = record ? record->name : std::string(licence_word(asset.licence_class));
  // A record's credit wins as soon as it is set, even when it is empty, and an empty one then
  // shows no credit at all.
  const std::optional<std::string>& credit = record && record->credit_line ? record->credit_line : asset.credit_line;
  if (credit && !credit->empty()) {
    // The label follows the record's class even when the text came from the asset.
    const LicenceClass decides = record ? record->licence_class : asset.licence_class;
    words.credit.emplace(std::string(credit_label(decides)), *credit);
  }
  if (asset.page_url && !asset.page_url->empty()) {
    words.page = asset.page_url;
  } else if (record && record->source_url && !record->source_url->empty()) {
    words.page = record->source_url;
  }
  return words;
}

std::string font_second_line(const Tile& tile, bool downloading, const std::optional<std::string>& failure) {
  // A running download hides the failure of an earlier try.
  if (downloading) return "Downloading\u2026";
  if (failure) return *failure;
  const AssetState state = tile.asset.state;
  if (state == AssetState::remote || state == AssetState::preview) return tile.provider_name;
  return fmt::format("{} \u00b7 downloaded", tile.provider_name);
}

bool opens_as_page(std::string_view address) {
  const std::string lowered = ascii_lowered(address);
  // 8 and 7 are the lengths of the two prefixes, so a bare scheme is refused.
  return (lowered.starts_with("https://") && lowered.size() > 8) ||
         (lowered.starts_with("http://") && lowered.size() > 7);
}

// The pointer leads into `search` and lasts only as long as its tile lists stay unchanged. The
// catalogue is searched first, so it wins when an id is in both.
const Tile* find_result(const OnlineSearch& search, std::string_view id) {
  for (const Tile& tile : search.catalogue) {
    if (tile.asset.id == id) return &tile;
  }
  for (const ProviderEntry& entry : search.answers) {
    if (const auto* found = std::get_if<Answer::Found>(&entry.answer.value)) {
      for (const Tile& tile : found->tiles) {
        if (tile.asset.id == id) return &tile;
      }
    }
  }
  return nullptr;
}

bool overlaps(const Edges& mask, const Edges& tile) {
  return mask.left < tile.right && tile.left < mask.right && mask.top < tile.bottom && tile.top < mask.bottom;
}

}  // namespace corvelin::app::library_tabs::online
