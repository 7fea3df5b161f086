#pragma once
// What the Online tab's tiles, font rows and asset card say and decide from plain values: the playhead as a
// drop time, a duration's badge, the licence and credit words, a font row's second line, which page
// addresses may open, and whether a tile's box lies in the visible area.

#include <optional>
#include <string>
#include <string_view>

#include "app/library_tabs/online/online_assets.h"
#include "assets/asset.h"
#include "core/time/time.h"

namespace corvelin::app::library_tabs::online {

// Seconds on the 48 kHz grid, halves away from zero, as flicks; anything not finite is 0 and the far ends
// saturate.
Time playhead_flicks(double seconds);

// "12s" for 12.4 seconds; none for a length that is missing, not finite or negative.
std::optional<std::string> duration_badge(const std::optional<double>& seconds);

// The card's word for a licence class when no licence record is loaded.
std::string_view licence_word(LicenceClass licence_class);
// "Credit needed" when the class asks for a credit or is unknown, else "Credit, optional".
std::string_view credit_label(LicenceClass licence_class);

// The card's licence line, credit (label and text, none without a text) and page address, from the asset and
// the licence record when it has loaded.
struct CardWords {
  std::string licence;
  std::optional<std::pair<std::string, std::string>> credit;
  std::optional<std::string> page;
};
CardWords card_words(const AssetDetails& details);

// A font row's second line: downloading, else the failure, else the source text, with " · downloaded" once
// the asset is in the library.
std::string font_second_line(const Tile& tile, bool downloading, const std::optional<std::string>& failure);

// Whether an address from an answer may go to the system opener: http and https only.
bool opens_as_page(std::string_view address);

// The result with this asset id among the catalogue's and the providers' tiles; none when it isn't shown.
const Tile* find_result(const OnlineSearch& search, std::string_view id);

// A box by its edges.
struct Edges {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};
// Overlap on all four sides, strictly: boxes that only touch don't overlap.
bool overlaps(const Edges& mask, const Edges& tile);

}  // namespace corvelin::app::library_tabs::online
