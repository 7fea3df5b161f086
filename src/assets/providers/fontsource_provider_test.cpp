/*
 * Drives the font provider against a loopback HTTP service and checks what it makes of scripted
 * answers: assets from the family list, files from a family's detail, and licences. The fixture
 * owns both the service and a provider whose addresses point at it. A test scripts paths with
 * `service.answer`, calls the provider, then looks at the result, the files below the fixture's
 * folder, or `service.targets()` for what was asked. Scripting has to come before the call that
 * needs the answer, as a path without one makes the request fail.
 */
#include "assets/providers/fontsource_provider.h"

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "assets/providers/testing/loopback_service.h"

namespace corvelin {
namespace {

using testing_support::ProviderBench;

// The provider's initializer calls `environment()`, `service.base()` and `pacing()` from the base,
// which works because a base is built before the members of the class derived from it.
struct FontsourceFixture : ProviderBench {
  std::shared_ptr<FontsourceProvider> provider =
      FontsourceProvider::create(environment(), FontsourceAddresses::at(service.base()), pacing());

  FontsourceFixture() : ProviderBench("fontsource") {}
  // The detail fixture with its addresses on this service.
  std::string detail() const {
    std::string text = testing_support::provider_answer("fontsource_detail.json");
    // Each replacement starts the search again from the front. The loop ends because the inserted
    // address holds no "{base}" itself; 6 is the length of that placeholder.
    for (std::size_t at = text.find("{base}"); at != std::string::npos; at = text.find("{base}"))
      text.replace(at, 6, service.base());
    return text;
  }
};

TEST(FontsourceProvider, FamiliesBecomeFontAssets) {
  FontsourceFixture f;
  f.service.answer("/v1/fonts", 200, testing_support::provider_answer("fontsource_fonts.json"));
  auto all = f.provider->search(ProviderQuery::create(""));
  ASSERT_TRUE(all) << all.error().to_string();
  ASSERT_EQ(all->size(), 3u);
  const Asset& roboto = (*all)[0];
  EXPECT_EQ(roboto.id, "fontsource:roboto");
  EXPECT_EQ(roboto.name, "Roboto");
  EXPECT_EQ(roboto.kind, AssetKind::font);
  // Comparing whole vectors fixes the order of the tags too, not just which ones are there.
  EXPECT_EQ(roboto.tags, (std::vector<std::string>{"sans-serif", "google", "variable", "latin", "cyrillic"}));
  EXPECT_EQ(roboto.summary, "sans-serif, 9 weights, OFL-1.1");
  // `remote` maps strings to strings, so lists of styles and weights are stored joined by commas.
  EXPECT_EQ(roboto.remote,
            (std::map<std::string, std::string>{
                {"spdx", "OFL-1.1"}, {"styles", "normal,italic"}, {"weights", "100,200,300,400,500,600,700,800,900"}}));
  EXPECT_EQ(roboto.page_url, f.service.url("/fonts/roboto"));
  EXPECT_EQ(roboto.licence_class, LicenceClass::noCredit);

  const Asset& plain = (*all)[1];
  // A family without weights still becomes an asset. Its "styles" and "weights" keys are present
  // with empty values; `at` would throw if they were left out.
  EXPECT_EQ(plain.summary, "font, 0 weights, OFL-1.1");
  EXPECT_EQ(plain.remote.at("styles"), "");
  EXPECT_EQ(plain.remote.at("weights"), "");
  EXPECT_TRUE(plain.tags.empty());
  EXPECT_EQ((*all)[2].tags, std::vector<std::string>{});  // "Google" is not "google"

  auto matched = f.provider->search(ProviderQuery::create("roboto"));
  ASSERT_TRUE(matched);
  ASSERT_EQ(matched->size(), 1u);
  ProviderQuery sounds = ProviderQuery::create("roboto");
  // Asking for a kind that fonts can't satisfy gives an empty success, not an error, even though
  // the text matches a family.
  sounds.kinds = {AssetKind::sfx};
  EXPECT_EQ(f.provider->search(sounds).value(), std::vector<Asset>{});

  // A second fixture brings its own service and provider, so the family list answered above can't
  // stand in for this one. An entry with nothing but an id fails the whole search instead of being
  // skipped.
  FontsourceFixture g;
  g.service.answer("/v1/fonts", 200, R"([{"id": "x"}])");
  EXPECT_FALSE(g.provider->search(ProviderQuery::create("")));
}

TEST(FontsourceProvider, FetchDownloadsLatinFilesRegularUprightFirst) {
  FontsourceFixture f;
  f.service.answer("/v1/fonts/roboto", 200, f.detail());
  // Each file's content repeats its name, so the check on a saved file's text below shows which
  // address it came from.
  for (std::string name : {"300n.ttf", "300i.woff2", "400n.ttf", "400i.ttf", "700n.ttf", "700i.ttf", "odd.ttf"})
    f.service.answer("/files/" + name, 200, "font " + name);
  Asset roboto = Asset::create("fontsource", "roboto", AssetKind::font, "Roboto");
  auto fetched = f.provider->fetch_original(roboto, f.folder / "roboto");
  ASSERT_TRUE(fetched) << fetched.error().to_string();
  const auto in = [&](std::string name) { return f.folder / "roboto" / name; };
  // A subset map without latin and a latin "woff" give nothing; the key "bold" counts as 400, and its style
  // keeps only name-safe characters.
  EXPECT_EQ(fetched->file, in("roboto-400-normal.ttf"));
  // Uprights come first, by distance from 400: 300 is 100 away, 700 is 300 away. The other styles
  // follow in the same way, with both 400 styles ahead of 300 and 700. The 400 upright is missing
  // here because it is the main file.
  EXPECT_EQ(fetched->extra_files,
            (std::vector<std::filesystem::path>{in("roboto-300-normal.ttf"), in("roboto-700-normal.ttf"),
                                                in("roboto-400-italic.ttf"), in("roboto-400-obliquex.ttf"),
                                                in("roboto-300-italic.woff2"), in("roboto-700-italic.ttf")}));
  EXPECT_EQ(read_whole_file(in("roboto-300-italic.woff2")).value(), "font 300i.woff2");
  EXPECT_EQ(fetched->asset, roboto);
  // Seven entries are the main file and its six extras, so nothing else may be left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.folder / "roboto"), {}), 7);
}

TEST(FontsourceProvider, WeightsSortByDistanceFromRegularAndAFailedGroupStopsTheRest) {
  FontsourceFixture f;
  std::string variants;
  // Doubled braces are fmt's escape for literal ones. The first pass gives "100": {"normal":
  // {"latin": {"url": {"ttf": "..."}}}}, and later passes put a comma in front because `variants`
  // is no longer empty.
  for (int weight = 100; weight <= 900; weight += 100)
    variants += fmt::format(R"({}"{}": {{"normal": {{"latin": {{"url": {{"ttf": "{}"}}}}}}}})",
                            variants.empty() ? "" : ",", weight, f.service.url(fmt::format("/files/{}.ttf", weight)));
  f.service.answer("/v1/fonts/nine", 200, R"({"id": "nine", "family": "Nine", "variants": {)" + variants + "}}");
  // Order: 400, 300, 500, 200, 600 | 100, 700, 800, 900. The third of the second group (700) fails.
  for (int weight = 100; weight <= 900; weight += 100)
    if (weight != 700) f.service.answer(fmt::format("/files/{}.ttf", weight), 200, "font");
  Asset nine = Asset::create("fontsource", "nine", AssetKind::font, "Nine");
  auto failed = f.provider->fetch_original(nine, f.folder / "nine");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(std::holds_alternative<AssetError::Http>(failed.error().value)) << failed.error().to_string();
  std::vector<std::string> asked = f.service.targets();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/files/900.ttf"), 0);
  // 800 comes after the failing 700 in the order and is still asked for, while 900 is not.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/files/800.ttf"), 1);
  // One request for the detail plus eight files, the nine weights without 900.
  EXPECT_EQ(asked.size(), 1u + 8u);

  // The same asset is fetched again into the same folder, so an earlier failed attempt must not
  // stand in the way of a later one.
  f.service.answer("/files/700.ttf", 200, "font");
  auto fetched = f.provider->fetch_original(nine, f.folder / "nine");
  ASSERT_TRUE(fetched) << fetched.error().to_string();
  // The main file goes in front of the extras, so one comparison covers the whole order. At equal
  // distance the lighter weight wins: 300 before 500, 200 before 600.
  std::vector<std::string> order{fetched->file.filename().string()};
  for (const auto& extra : fetched->extra_files) order.push_back(extra.filename().string());
  EXPECT_EQ(order, (std::vector<std::string>{"nine-400-normal.ttf", "nine-300-normal.ttf", "nine-500-normal.ttf",
                                             "nine-200-normal.ttf", "nine-600-normal.ttf", "nine-100-normal.ttf",
                                             "nine-700-normal.ttf", "nine-800-normal.ttf", "nine-900-normal.ttf"}));
}

TEST(FontsourceProvider, FetchErrorsAndLicences) {
  FontsourceFixture f;
  // The one variant has a greek subset and no latin one, so there is nothing to download. The
  // error names the family, not its id.
  f.service.answer(
      "/v1/fonts/empty", 200,
      R"({"id": "empty", "family": "Empty", "variants": {"400": {"normal": {"greek": {"url": {"ttf": "x"}}}}}})");
  EXPECT_EQ(f.provider->fetch_original(Asset::create("fontsource", "empty", AssetKind::font, "Empty"), f.folder / "e")
                .error(),
            AssetError::not_found("font files for Empty"));
  // An id with a blank and a quote is sent percent-encoded; the service's 404 is the error.
  auto odd = f.provider->fetch_original(Asset::create("fontsource", "a b\"", AssetKind::font, "Odd"), f.folder / "o");
  ASSERT_FALSE(odd);
  EXPECT_TRUE(std::holds_alternative<AssetError::Http>(odd.error().value));
  EXPECT_EQ(f.service.targets().back(), "/v1/fonts/a%20b%22");

  const std::tuple<std::optional<std::string>, std::string, std::optional<std::string>> cases[] = {
      {std::nullopt, "OFL-1.1", "https://openfontlicense.org"},
      {"Apache-2.0", "Apache-2.0", "https://www.apache.org/licenses/LICENSE-2.0"},
      {"UFL-1.0", "UFL-1.0", std::nullopt},
  };
  for (const auto& [spdx, name, url] : cases) {
    Asset a = Asset::create("fontsource", "x", AssetKind::font, "X");
    if (spdx) a.remote["spdx"] = *spdx;
    AssetLicence licence = f.provider->licence(a).value();
    EXPECT_EQ(licence.name, name);
    EXPECT_EQ(licence.url, url) << name;
    EXPECT_EQ(licence.licence_class, LicenceClass::noCredit);
    // The holder is the asset's own name.
    EXPECT_EQ(licence.holder, "X");
  }
}

}  // namespace
}  // namespace corvelin
