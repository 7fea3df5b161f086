/*
 * Checks the icon provider against a scripted HTTP server on this machine: the search requests it
 * sends, which icons it turns into assets, how bad answers fail, and where downloads come from.
 * The fixture starts the server, points a provider at it, and lets a test set the search answer
 * with `answer` before calling the provider. `targets` then shows the requests that really went
 * out. Most cases take a fresh fixture, so requests and answers from one can't mix with another's.
 */
#include "assets/providers/iconify_provider.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "assets/providers/testing/loopback_service.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin {
namespace {

using net::ScriptedHttpServer;
using testing_support::ScratchFolder;

// Answers every search with `search` and every other path with an SVG; unknown SVGs with 404 when `svg_status`.
struct IconifyFixture {
  // Members are destroyed in reverse order, so the provider goes before the server, the privacy
  // state and the folder that it was built on.
  ScratchFolder folder{"iconify"};
  online::Held privacy{[](std::string_view) {}};
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::pair<int, std::string>> search = std::make_shared<std::pair<int, std::string>>(200, "");
  // The handler captures copies of the two shared pointers rather than the fixture, so what it
  // reads lives as long as the handler does. Both must be declared above the server for the
  // captures to work.
  ScriptedHttpServer server{[mutex = mutex, search = search](const auto& request, auto& connection) {
    // Guards the pair against `answer` replacing it while a request is being served.
    std::lock_guard lock(*mutex);
    // Search is tested first because its path also starts with "/api/". The `void(...)` casts give
    // each return the same type whatever `reply` returns.
    if (request.target.starts_with("/api/search?")) return void(connection.reply(search->first, search->second));
    if (request.target.starts_with("/api/")) return void(connection.reply(200, "<svg/>"));
    connection.reply(404, "");
  }};
  std::shared_ptr<IconifyProvider> provider;

  explicit IconifyFixture(std::string colour = "#FFFFFF") {
    privacy.follow_file(folder / "privacy.json");
    ProviderEnvironment environment;
    environment.cache_folder = folder / "cache";
    environment.transport = URLSessionTransport::create();
    // The provider comes last because its addresses need the running server. Its pacing holds a
    // pointer to `privacy`, which must outlive it.
    provider = IconifyProvider::create(environment, std::move(colour), addresses(), {&privacy, [](double) {}});
  }
  IconifyAddresses addresses() const { return IconifyAddresses::at(server.url("")); }
  void answer(int status, std::string body) {
    std::lock_guard lock(*mutex);
    *search = {status, std::move(body)};
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.target);
    return out;
  }
};

// The default of 30 per page lies below the provider's lower limit of 32, so a plain query is sent
// with limit=32.
ProviderQuery icon_query(std::string text, std::int64_t page = 1, std::int64_t per_page = 30) {
  ProviderQuery q = ProviderQuery::create(std::move(text));
  q.page = page;
  q.per_page = per_page;
  return q;
}

TEST(IconifyProvider, SearchSendsTheTextAsTypedWithLimitAndStart) {
  {
    IconifyFixture f;
    ProviderQuery logos = icon_query("home");
    logos.kinds = {AssetKind::logo};
    EXPECT_EQ(f.provider->search(logos).value(), std::vector<Asset>{});
    // A no-break space (U+00A0) counts as blank too, so this text is empty once trimmed.
    EXPECT_EQ(f.provider->search(icon_query(" \u00A0 ")).value(), std::vector<Asset>{});
    // Both searches above must return before anything is sent, not merely come back empty.
    EXPECT_TRUE(f.targets().empty());
  }
  struct Case {
    std::string text;
    std::int64_t page, per_page;
    std::string target;
  };
  // The cases cover a page size raised to 32, an offset of (3 - 1) * 50 = 100, page 0 with a size
  // cut to 999, and outer blanks that survive as %20.
  const Case cases[] = {
      {"home", 1, 30, "/api/search?query=home&limit=32&start=0"},
      {"home", 3, 50, "/api/search?query=home&limit=50&start=100"},
      {"home", 0, 5000, "/api/search?query=home&limit=999&start=0"},
      {" home ", 1, 32, "/api/search?query=%20home%20&limit=32&start=0"},
  };
  // A new fixture each time leaves exactly one request to compare with the expected target.
  for (const Case& c : cases) {
    IconifyFixture f;
    f.answer(200, R"({"icons": []})");
    ASSERT_TRUE(f.provider->search(icon_query(c.text, c.page, c.per_page))) << c.target;
    EXPECT_EQ(f.targets(), std::vector<std::string>{c.target});
  }
}

TEST(IconifyProvider, OnlyIconsOfAcceptedLicencesBecomeAssets) {
  IconifyFixture f("#FF0000");
  f.answer(200, testing_support::provider_answer("iconify_search.json"));
  auto found = f.provider->search(icon_query("home"));
  ASSERT_TRUE(found) << found.error().to_string();
  std::vector<std::string> ids;
  for (const Asset& a : *found) ids.push_back(a.id);
  // GPL, share-alike and unlabelled sets, a set missing from the answer and a name without ":" are left out.
  EXPECT_EQ(ids, (std::vector<std::string>{"iconify:mdi:home", "iconify:tabler:home", "iconify:cc:home-outline"}));

  const Asset& home = (*found)[0];
  // The "#" of the colour has to arrive as %23.
  const std::string svg = f.server.url("/api/mdi/home.svg?color=%23FF0000");
  EXPECT_EQ(home.name, "Home");
  EXPECT_EQ(home.kind, AssetKind::icon);
  EXPECT_EQ(home.summary, "Material Design Icons by Pictogrammers, Apache-2.0");
  EXPECT_TRUE(home.has_alpha);
  EXPECT_EQ(home.preview_url, svg);
  EXPECT_EQ(home.thumbnail_url, svg);
  EXPECT_EQ(home.page_url, f.server.url("/sets/mdi/home/"));
  EXPECT_EQ(home.tags, (std::vector<std::string>{"Material Design Icons", "Material", "home"}));
  EXPECT_EQ(home.licence_class, LicenceClass::noCredit);
  EXPECT_EQ(home.credit_line, std::nullopt);
  // Comparing the whole map also catches keys that shouldn't be there, not just wrong values.
  EXPECT_EQ(home.remote, (std::map<std::string, std::string>{{"author", "Pictogrammers"},
                                                             {"authorURL", "https://example.test/pictogrammers"},
                                                             {"colour", "#FF0000"},
                                                             {"licenceTitle", "Apache-2.0"},
                                                             {"licenceURL", "https://example.test/apache"},
                                                             {"palette", "0"},
                                                             {"set", "mdi"},
                                                             {"setName", "Material Design Icons"},
                                                             {"spdx", "Apache-2.0"},
                                                             {"svg", svg}}));

  // No author: the set's own name stands in; its tags follow the icon's words.
  const Asset& tabler = (*found)[1];
  EXPECT_EQ(tabler.summary, "Tabler Icons by Tabler Icons, MIT");
  EXPECT_EQ(tabler.remote.at("author"), "Tabler Icons");
  EXPECT_EQ(tabler.tags, (std::vector<std::string>{"Tabler Icons", "home", "Outline"}));

  const Asset& credited = (*found)[2];
  EXPECT_EQ(credited.name, "Home outline");
  EXPECT_EQ(credited.licence_class, LicenceClass::creditNeeded);
  // "Icons icons" is right: the set's name ends in the word and the credit line's pattern adds its
  // own.
  EXPECT_EQ(credited.credit_line, "Credited Icons icons by Jo, CC BY 4.0");
  EXPECT_EQ(credited.remote.at("palette"), "1");

  // The licence is read from the asset found above, which proves that the entries written by the
  // search are the ones `licence` looks for.
  AssetLicence licence = f.provider->licence(credited).value();
  EXPECT_EQ(licence.name, "CC BY 4.0");
  EXPECT_EQ(licence.spdx, "CC-BY-4.0");
  EXPECT_EQ(licence.credit_line, credited.credit_line);
  EXPECT_EQ(licence.holder, "Jo");
  EXPECT_EQ(licence.notes, "Icon from the Credited Icons set on Iconify.");
}

TEST(IconifyProvider, BadAnswersFailWithTheHttpLayersError) {
  // In order: no "icons", a set without its required "name", an array where an object belongs, and
  // text that isn't JSON. Each is sent with status 200, so the failure comes from reading the
  // body, not from the status.
  const std::string bodies[] = {R"({"total": 1})", R"({"icons": ["a:b"], "collections": {"a": {"license": {}}}})",
                                "[1, 2]", "not json"};
  for (const std::string& body : bodies) {
    IconifyFixture f;
    f.answer(200, body);
    auto failed = f.provider->search(icon_query("home"));
    ASSERT_FALSE(failed) << body;
    EXPECT_TRUE(std::holds_alternative<AssetError::Http>(failed.error().value)) << body;
  }
}

TEST(IconifyProvider, FetchUsesTheStoredFileOrTheCurrentColour) {
  IconifyFixture f("#00FF00");
  // Without a ":" the ID can't be split into set and icon, and the error quotes it.
  Asset bad = Asset::create("iconify", "home", AssetKind::icon, "Home");
  EXPECT_EQ(f.provider->fetch_original(bad, f.folder / "a").error(),
            AssetError::invalid("Iconify IDs look like set:icon, not home"));

  // With no "svg" entry, the address is built from the ID and the fixture's colour, #00FF00.
  Asset plain = Asset::create("iconify", "mdi:home", AssetKind::icon, "Home");
  auto fetched = f.provider->fetch_original(plain, f.folder / "b");
  ASSERT_TRUE(fetched) << fetched.error().to_string();
  EXPECT_EQ(fetched->file, f.folder / "b" / "original.svg");
  EXPECT_EQ(read_whole_file(fetched->file).value(), "<svg/>");
  EXPECT_EQ(f.targets().back(), "/api/mdi/home.svg?color=%2300FF00");
  EXPECT_EQ(fetched->asset, plain);

  // The stored address wins over the provider's colour: 123456 is asked for, not 00FF00.
  plain.remote["svg"] = f.server.url("/api/mdi/home.svg?color=%23123456");
  ASSERT_TRUE(f.provider->fetch_original(plain, f.folder / "c"));
  EXPECT_EQ(f.targets().back(), "/api/mdi/home.svg?color=%23123456");

  // This path lies outside "/api/", so the server answers 404, and the failed download must leave
  // no file behind.
  plain.remote["svg"] = f.server.url("/elsewhere.svg");
  auto missing = f.provider->fetch_original(plain, f.folder / "d");
  ASSERT_FALSE(missing);
  EXPECT_FALSE(std::filesystem::exists(f.folder / "d" / "original.svg"));
}

TEST(IconifyProvider, LicenceWithoutRemoteEntriesIsUnknown) {
  IconifyFixture f;
  Asset bare = Asset::create("iconify", "x:y", AssetKind::icon, "Y");
  bare.credit_line = "should not show";
  AssetLicence licence = f.provider->licence(bare).value();
  EXPECT_EQ(licence.name, "unknown licence");
  EXPECT_EQ(licence.spdx, std::nullopt);
  EXPECT_EQ(licence.licence_class, LicenceClass::unknown);
  EXPECT_EQ(licence.credit_line, std::nullopt);
  // With neither "setName" nor "set" stored, "Iconify" fills the set's place.
  EXPECT_EQ(licence.notes, "Icon from the Iconify set on Iconify.");
}

}  // namespace
}  // namespace corvelin
