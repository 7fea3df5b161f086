/*
 * Runs the logo provider against a loopback HTTP service and follows one list from its JSON to
 * assets, searches, downloads and licence texts. A test builds a fixture, registers answers by
 * path, then calls the provider and compares the results, in places with the requests the service
 * received as well. Answers have to be registered before the call that needs them, because an
 * unregistered path gets 404.
 */
#include "assets/providers/svgl_provider.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "assets/providers/testing/loopback_service.h"

namespace corvelin {
namespace {

using testing_support::ProviderBench;

// The bench is a base class, so its scratch folder, privacy switches and service exist before the
// provider's initialiser uses them. The provider also goes away first, which matters because its
// pacing holds a pointer to the bench's switches.
struct SVGLFixture : ProviderBench {
  std::shared_ptr<SVGLProvider> provider =
      SVGLProvider::create(environment(), SVGLAddresses::at(service.base()), pacing());

  SVGLFixture() : ProviderBench("svgl") {}
};

std::vector<std::string> names_of(const std::vector<Asset>& assets) {
  std::vector<std::string> out;
  for (const Asset& a : assets) out.push_back(a.name);
  return out;
}

TEST(SVGLProvider, OneAssetPerFileLightDarkThenWordmarkFirstOfEachName) {
  SVGLFixture f;
  f.service.answer("/api", 200, testing_support::provider_answer("svgl_logos.json"));
  ProviderQuery icons = ProviderQuery::create("acme");
  icons.kinds = {AssetKind::icon};
  EXPECT_EQ(f.provider->search(icons).value(), std::vector<Asset>{});
  // The provider offers logos only, so a query for icons ends without a request. This has to be
  // checked before the first logo search, which does ask for the list.
  EXPECT_TRUE(f.service.targets().empty());

  auto all = f.provider->search(ProviderQuery::create(""));
  ASSERT_TRUE(all) << all.error().to_string();
  // Halfmoon lacks "dark"; Copycat's file has Acme's light name and gives nothing; an empty address gives nothing.
  EXPECT_EQ(names_of(*all), (std::vector<std::string>{"Acme (for light backgrounds)", "Acme (for dark backgrounds)",
                                                      "Acme wordmark", "Halfmoon (for light backgrounds)"}));
  const Asset& light = (*all)[0];
  // The id is the provider's id, a colon and the file's name without ".svg":
  // "/library/acme_light.svg" gives "svgl:acme_light".
  EXPECT_EQ(light.id, "svgl:acme_light");
  // The order is title, "logo", the categories, then the word for the variant, which is why the
  // checks below can look at back() alone.
  EXPECT_EQ(light.tags, (std::vector<std::string>{"Acme", "logo", "Software", "Database", "light"}));
  EXPECT_EQ((*all)[1].tags.back(), "dark");
  EXPECT_EQ((*all)[2].tags.back(), "wordmark");
  EXPECT_EQ((*all)[3].tags, (std::vector<std::string>{"Halfmoon", "logo", "Library", "light"}));
  EXPECT_EQ(light.remote,
            (std::map<std::string, std::string>{{"brandURL", "https://acme.example.test/brand"},
                                                {"svg", "https://svgl.example.test/library/acme_light.svg"},
                                                {"title", "Acme"}}));
  for (const Asset& a : *all) {
    EXPECT_EQ(a.summary, a.remote.at("title") + " logo, a trademark of its owner");
    EXPECT_EQ(a.licence_class, LicenceClass::noCredit);
    EXPECT_EQ(a.credit_line, std::nullopt);
    EXPECT_TRUE(a.has_alpha);
    EXPECT_EQ(a.preview_url, a.remote.at("svg"));
    EXPECT_EQ(a.thumbnail_url, a.preview_url);
  }
  EXPECT_EQ(light.page_url, "https://acme.example.test/");

  auto wordmarks = f.provider->search(ProviderQuery::create("wordmark"));
  ASSERT_TRUE(wordmarks);
  EXPECT_EQ(names_of(*wordmarks), std::vector<std::string>{"Acme wordmark"});
  // The list was asked once: later searches are answered from the cache.
  EXPECT_EQ(f.service.targets().size(), 1u);
}

TEST(SVGLProvider, WrongShapesFailTheWholeList) {
  // Each body has one thing wrong, paired with a text the error has to mention: a category that is
  // a number, a route of the wrong type, a light address that is a number, a missing title, and an
  // object where the list should be.
  const std::pair<std::string, std::string> cases[] = {
      {R"([{"title": "A", "category": 5, "route": "https://x.test/a.svg"}])", "expected an array"},
      {R"([{"title": "A", "route": 5}])", ""},
      {R"([{"title": "A", "route": {"light": 5}}])", ""},
      {R"([{"route": "https://x.test/a.svg"}])", "title"},
      {R"({"title": "A"})", ""},
  };
  for (const auto& [body, mention] : cases) {
    // Each body gets its own service and provider, so a list kept from one case can't answer the
    // next.
    SVGLFixture f;
    f.service.answer("/api", 200, body);
    auto failed = f.provider->search(ProviderQuery::create(""));
    ASSERT_FALSE(failed) << body;
    EXPECT_NE(failed.error().to_string().find(mention), std::string::npos) << failed.error().to_string();
  }
}

TEST(SVGLProvider, FetchFallsBackToTheLibraryFileAndLicenceNamesTheTrademark) {
  SVGLFixture f;
  f.service.answer("/library/acme_dark.svg", 200, "<svg id='dark'/>");
  // Made by hand with no "svg" entry in remote, so the address has to be built from the id:
  // "acme_dark" becomes "/library/acme_dark.svg" on the site. The single target checked below
  // shows that the list isn't asked for.
  Asset a = Asset::create("svgl", "acme_dark", AssetKind::logo, "Acme wordmark");
  auto fetched = f.provider->fetch_original(a, f.folder / "a");
  ASSERT_TRUE(fetched) << fetched.error().to_string();
  EXPECT_EQ(fetched->file, f.folder / "a" / "original.svg");
  EXPECT_EQ(f.service.targets(), std::vector<std::string>{"/library/acme_dark.svg"});

  // A stored address with "%2F" and ".." still lands in original.svg inside the folder.
  f.service.answer("/library/..%2F..%2Fevil.svg", 200, "<svg/>");
  // From here the asset has a stored address, and that is used instead of the one built from its
  // id.
  a.remote["svg"] = f.service.url("/library/..%2F..%2Fevil.svg");
  ASSERT_TRUE(f.provider->fetch_original(a, f.folder / "b"));
  EXPECT_TRUE(std::filesystem::exists(f.folder / "b" / "original.svg"));
  // Counts the folder's entries: original.svg is the only one, so the download leaves no second
  // file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.folder / "b"), {}), 1);

  // Remote still has no "title", so the name, the holder and the notes all use the asset's full
  // name, "Acme wordmark".
  AssetLicence licence = f.provider->licence(a).value();
  EXPECT_EQ(licence.name, "Trademark of Acme wordmark's owner");
  EXPECT_EQ(licence.holder, "Acme wordmark");
  EXPECT_EQ(licence.licence_class, LicenceClass::noCredit);
  EXPECT_EQ(
      licence.notes,
      "Logo from 127.0.0.1. Use it to refer to Acme wordmark only; follow the brand guidelines where there are any.");
}

}  // namespace
}  // namespace corvelin
