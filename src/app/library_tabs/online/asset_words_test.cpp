/*
 * Pins down the words and decisions of the online views with tables of inputs and expected
 * results. Most tests call one function per row and need no set-up beyond a tile from the fixture.
 * The last test drives an `OnlineUi` through a search, thumbnails and a download, and compares its
 * one-line description as text, so a change in that line's wording or order fails here.
 */
#include "app/library_tabs/online/asset_words.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/library_tabs/online/testing/online_fixture.h"

namespace corvelin::app::library_tabs::online {
namespace {

using testing::tile;

TEST(AssetWords, PlayheadAsFlicksOnTheSampleGrid) {
  // Flicks in one sample at 48 kHz: 48,000 × 14,700 = 705,600,000, the number of flicks in a
  // second.
  constexpr std::int64_t kSample = 14'700;
  const double inf = std::numeric_limits<double>::infinity();
  // Infinity gives 0, but a finite value too large for the type gives the nearest end of its
  // range. Rounding is to whole samples, not whole flicks: 0.49 of a sample becomes 0, not 7,203
  // flicks.
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {0, 0},
      {1, 48'000 * kSample},
      {0.5 / 48'000, 1 * kSample},  // half a sample rounds away from zero
      {-0.5 / 48'000, -1 * kSample},
      {0.49 / 48'000, 0},
      {std::nan(""), 0},
      {inf, 0},
      {-inf, 0},
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {-1e300, std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& [seconds, flicks] : cases) EXPECT_EQ(playhead_flicks(seconds).flicks, flicks) << seconds;
}

TEST(AssetWords, DurationBadgeRoundsToWholeSeconds) {
  const std::vector<std::pair<std::optional<double>, std::optional<std::string>>> cases = {
      {12.4, "12s"},
      {12.6, "13s"},
      {0, "0s"},
      {std::nullopt, std::nullopt},
      {std::nan(""), std::nullopt},
      {-3, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  // The -1 only fills the failure message for a missing length; it takes no part in the check.
  for (const auto& [seconds, badge] : cases) EXPECT_EQ(duration_badge(seconds), badge) << seconds.value_or(-1);
}

TEST(AssetWords, CardLicenceCreditAndPageWithAndWithoutTheRecord) {
  // The page address is left as the fixture made it, so in the table any page comes from the
  // record's source.
  const auto details = [](LicenceClass asset_class, std::optional<std::string> asset_credit,
                          std::optional<AssetLicence> record) {
    Tile t = tile("pixabay:1", AssetKind::image);
    t.asset.licence_class = asset_class;
    t.asset.credit_line = std::move(asset_credit);
    return AssetDetails{std::move(t), std::move(record)};
  };
  const auto record = [](std::string name, LicenceClass cls, std::optional<std::string> credit,
                         std::optional<std::string> source) {
    AssetLicence licence;
    licence.name = std::move(name);
    licence.licence_class = cls;
    licence.credit_line = std::move(credit);
    licence.source_url = std::move(source);
    return licence;
  };
  struct Case {
    AssetDetails details;
    std::string licence;
    std::optional<std::pair<std::string, std::string>> credit;
    std::optional<std::string> page;
  };
  // `licence`, `credit` and `page` are settled separately, so a row can take its name from the
  // record and its credit text from the asset. In the row named Free with By Ann, the asset asks
  // for a credit but the record's class doesn't, and the label turns optional. The last row has an
  // empty credit and an empty source, and both count as missing.
  const std::vector<Case> cases = {
      // No record yet: the class's word, the asset's own credit.
      {details(LicenceClass::noCredit, std::nullopt, std::nullopt), "No credit", std::nullopt, std::nullopt},
      {details(LicenceClass::subscription, std::nullopt, std::nullopt), "Subscription", std::nullopt, std::nullopt},
      {details(LicenceClass::aiGenerated, std::nullopt, std::nullopt), "AI generated", std::nullopt, std::nullopt},
      {details(LicenceClass::unknown, "By Ann", std::nullopt), "Unknown licence",
       std::pair<std::string, std::string>{"Credit needed", "By Ann"}, std::nullopt},
      {details(LicenceClass::creditNeeded, "By Ann", std::nullopt), "Credit needed",
       std::pair<std::string, std::string>{"Credit needed", "By Ann"}, std::nullopt},
      // A record's name and credit win; without its own credit the asset's is used and the record's class
      // still decides the label.
      {details(LicenceClass::unknown, "By Ann", record("CC0", LicenceClass::noCredit, "By Bo", "https://s.example/1")),
       "CC0", std::pair<std::string, std::string>{"Credit, optional", "By Bo"}, "https://s.example/1"},
      {details(LicenceClass::creditNeeded, "By Ann",
               record("Free", LicenceClass::noCredit, std::nullopt, std::nullopt)),
       "Free", std::pair<std::string, std::string>{"Credit, optional", "By Ann"}, std::nullopt},
      {details(LicenceClass::noCredit, "", record("Free", LicenceClass::noCredit, std::nullopt, "")), "Free",
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const CardWords words = card_words(c.details);
    EXPECT_EQ(words.licence, c.licence);
    EXPECT_EQ(words.credit, c.credit) << c.licence;
    EXPECT_EQ(words.page, c.page) << c.licence;
  }
  // The asset's own page comes before the record's source.
  AssetDetails paged = details(LicenceClass::noCredit, std::nullopt,
                               record("CC0", LicenceClass::noCredit, std::nullopt, "https://s.example/1"));
  paged.tile.asset.page_url = "https://p.example/1";
  EXPECT_EQ(card_words(paged).page, "https://p.example/1");
}

TEST(AssetWords, FontRowSecondLine) {
  Tile remote = tile("fontsource:inter", AssetKind::font);
  remote.provider_name = "Google Fonts (Fontsource)";
  // Copied before the state changes, so the two tiles differ in nothing but being in the library.
  Tile stored = remote;
  stored.asset.state = AssetState::normalised;
  Tile unnamed = stored;
  unnamed.provider_name = "";
  // The rows follow the order of precedence: downloading beats a failure, and a failure beats the
  // source text even for a stored font. With no provider name the suffix stands alone and keeps
  // its leading space.
  const std::vector<std::tuple<Tile, bool, std::optional<std::string>, std::string>> cases = {
      {remote, true, "It failed.", "Downloading\u2026"},
      {stored, false, "It failed.", "It failed."},
      {remote, false, std::nullopt, "Google Fonts (Fontsource)"},
      {stored, false, std::nullopt, "Google Fonts (Fontsource) \u00b7 downloaded"},
      {unnamed, false, std::nullopt, " \u00b7 downloaded"},
  };
  for (const auto& [t, downloading, failure, line] : cases) EXPECT_EQ(font_second_line(t, downloading, failure), line);
}

TEST(AssetWords, OnlyWebPagesOpen) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://pixabay.com/photos/1", true},
      {"HTTP://example.com", true},
      {"http://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,x", false},
      {"ftp://example.com", false},
      {"", false},
      {" https://example.com", false},
  };
  for (const auto& [address, opens] : cases) EXPECT_EQ(opens_as_page(address), opens) << address;
}

TEST(AssetWords, OverlapIsStrictOnEverySide) {
  const Edges mask{0, 0, 100, 100};
  // The touching boxes share an edge with the mask at 0 or 100 and count as outside. The box far
  // above lies within the mask's left and right edges, so only the vertical comparison can rule it
  // out.
  const std::vector<std::tuple<std::string, Edges, bool>> cases = {
      {"inside", {10, 10, 50, 50}, true},         {"partly left", {-20, 10, 10, 50}, true},
      {"partly below", {10, 90, 50, 130}, true},  {"covers all", {-10, -10, 110, 110}, true},
      {"touches left", {-40, 10, 0, 50}, false},  {"touches right", {100, 10, 140, 50}, false},
      {"touches top", {10, -40, 50, 0}, false},   {"touches bottom", {10, 100, 50, 140}, false},
      {"far above", {10, -400, 50, -300}, false},
  };
  for (const auto& [name, box, seen] : cases) EXPECT_EQ(overlaps(mask, box), seen) << name;
}

TEST(AssetWords, TheTabsDumpLine) {
  OnlineUi ui;
  // A fresh `OnlineUi` has no key state yet, which reads as unknown and not as missing, and an
  // unset credits note prints as a dash.
  EXPECT_EQ(ui.describe(true), "online none key unknown thumbnails 0 downloads 0 credits -");
  (void)ui.search.show(kIcons, "home", {});
  ui.key_setup.state = KeyState::Stored;
  // Finished without a `begin`, and still counted: with the one begun next, the line says 2
  // thumbnails. The download of the same icon is counted apart from its thumbnail.
  ui.thumbnails.finish("iconify:mdi:home", std::filesystem::path("/p.png"));
  (void)ui.thumbnails.begin("svgl:a");
  (void)ui.downloads.begin("iconify:mdi:home", 1, Gesture{Gesture::Add{}});
  ui.credits_note = "Nothing in this project needs a credit.";
  // Both icon sources are still waiting because the test gives the search no answers.
  EXPECT_EQ(ui.describe(false),
            "online Icons catalogue 0 answers [svgl=waiting iconify=waiting] search-switch off key saved thumbnails 2 "
            "downloads 1 credits Nothing in this project needs a credit.");
  // Only the key's word is checked this time, with a space on each side so that it has to stand as
  // words of its own.
  ui.key_setup.state = KeyState::Missing;
  EXPECT_TRUE(ui.describe(false).find(" key missing ") != std::string::npos);
}

}  // namespace
}  // namespace corvelin::app::library_tabs::online
