/*
 * Runs the emoji provider against a loopback HTTP service and checks what comes back. The fixture
 * points the provider's addresses at that service and gives it a canned index, so a search goes
 * through the real request, decoding and ordering code. Pure mappings such as emoji() and asset()
 * are called directly, without a request. The service also records the paths it was asked for,
 * which lets tests prove that a call made no request or that a second one was answered from the
 * cache.
 */
#include "assets/providers/noto_emoji_provider.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "assets/providers/testing/loopback_service.h"

namespace corvelin {
namespace {

using testing_support::ProviderBench;

// Member order matters here: addresses reads the base's service, and provider copies addresses, so
// each has to be declared after what it uses. The index answer is registered last, in the
// constructor body, so it has to be in place before a test's first search and not before the
// provider exists.
struct NotoFixture : ProviderBench {
  NotoEmojiAddresses addresses = NotoEmojiAddresses::at(service.base());
  std::shared_ptr<NotoEmojiProvider> provider = NotoEmojiProvider::create(environment(), addresses, pacing());

  NotoFixture() : ProviderBench("noto") {
    service.answer("/noto-emoji-animation/data/api.json", 200, testing_support::provider_answer("noto_index.json"));
  }
};

std::vector<std::string> ids_of(const std::vector<Asset>& assets) {
  std::vector<std::string> out;
  for (const Asset& a : assets) out.push_back(a.id);
  return out;
}

TEST(NotoEmojiProvider, EmojiCharactersFromCodepoints) {
  // Pieces that aren't scalar values are dropped one by one and the rest is kept: d800 is a
  // surrogate, so "d800_41" leaves only U+0041, "A". 110000 is one past the last code point, and
  // ffffffffff doesn't even fit in 32 bits. A leading plus sign, upper case and empty pieces are
  // tolerated.
  const std::pair<std::string, std::string> cases[] = {
      {"1f600", "\U0001F600"},
      {"1f44b_1f3fb", "\U0001F44B\U0001F3FB"},
      {"zz", ""},
      {"+1F600__", "\U0001F600"},
      {"d800_41", "A"},
      {"110000_ffffffffff", ""},
  };
  for (const auto& [codepoint, characters] : cases)
    EXPECT_EQ(NotoEmojiProvider::emoji(codepoint), characters) << codepoint;
}

TEST(NotoEmojiProvider, AnIndexEntryBecomesASticker) {
  NotoFixture f;
  Asset a =
      NotoEmojiProvider::asset(f.addresses, "1f600", {":grinning-face:", ":smile:"}, {"Smileys and emotion"}, 120);
  EXPECT_EQ(a.id, "noto:1f600");
  EXPECT_EQ(a.kind, AssetKind::sticker);
  EXPECT_EQ(a.name, "Grinning face");
  // Tags lose their colons and get spaces for dashes, then come the categories, then the
  // characters themselves.
  EXPECT_EQ(a.tags, (std::vector<std::string>{"grinning face", "smile", "Smileys and emotion", "\U0001F600"}));
  EXPECT_EQ(a.summary, "\U0001F600 Smileys and emotion");
  EXPECT_EQ(a.licence_class, LicenceClass::creditNeeded);
  // The licence address is the public one although every other address here is on the loopback
  // base.
  EXPECT_EQ(a.credit_line, "Animated Noto Emoji by Google, CC BY 4.0 (https://creativecommons.org/licenses/by/4.0/)");
  EXPECT_EQ(a.width, 1024);
  EXPECT_TRUE(a.has_alpha);
  const std::string folder = f.service.url("/s/e/notoemoji/latest/1f600/");
  EXPECT_EQ(a.remote,
            (std::map<std::string, std::string>{
                {"gif", folder + "512.gif"}, {"lottie", folder + "lottie.json"}, {"webp", folder + "512.webp"}}));
  EXPECT_EQ(a.preview_url, folder + "512.webp");
  EXPECT_EQ(a.thumbnail_url, folder + "emoji.svg");
  EXPECT_EQ(a.page_url, f.service.url("/noto-emoji-animation/"));

  // "zz" yields no characters, so there is nothing to add to the tags and the codepoint has to
  // serve as the name.
  Asset bare = NotoEmojiProvider::asset(f.addresses, "zz", {}, {}, std::nullopt);
  EXPECT_EQ(bare.name, "zz");
  EXPECT_EQ(bare.summary, std::nullopt);
  EXPECT_TRUE(bare.tags.empty());
}

TEST(NotoEmojiProvider, SearchPagesThePopularityOrderOrRanksTheText) {
  NotoFixture f;
  ProviderQuery images = ProviderQuery::create("");
  images.kinds = {AssetKind::image};
  EXPECT_EQ(f.provider->search(images).value(), std::vector<Asset>{});
  // A query for other kinds has to end before the index is read.
  EXPECT_TRUE(f.service.targets().empty());

  // Equal popularities keep the index order; entries without one follow in index order.
  ProviderQuery first = ProviderQuery::create("");
  first.per_page = 3;
  EXPECT_EQ(ids_of(f.provider->search(first).value()),
            (std::vector<std::string>{"noto:1f600", "noto:1f525", "noto:1f44b_1f3fb"}));
  // Five entries at three a page leave two for the second page.
  first.page = 2;
  EXPECT_EQ(ids_of(f.provider->search(first).value()), (std::vector<std::string>{"noto:zz", "noto:2764_fe0f"}));

  EXPECT_EQ(ids_of(f.provider->search(ProviderQuery::create("wave")).value()),
            std::vector<std::string>{"noto:1f44b_1f3fb"});
  // The emoji itself works as search text; asset() puts it among the tags.
  EXPECT_EQ(ids_of(f.provider->search(ProviderQuery::create("\U0001F525")).value()),
            std::vector<std::string>{"noto:1f525"});
  EXPECT_EQ(f.service.targets().size(), 1u);  // the index comes from the cache after the first read
}

TEST(NotoEmojiProvider, IndexOfTheWrongShapeFails) {
  // In turn: no codepoint, a numeric codepoint, tags as a string, icons as an object, and an array
  // at the top.
  const std::string bodies[] = {R"({"icons": [{"tags": [":x:"]}]})", R"({"icons": [{"codepoint": 5}]})",
                                R"({"icons": [{"codepoint": "1f600", "tags": ":x:"}]})", R"({"icons": {}})", "[]"};
  for (const std::string& body : bodies) {
    // A new fixture for each body brings its own service and provider; the next line then replaces
    // the good index.
    NotoFixture f;
    f.service.answer("/noto-emoji-animation/data/api.json", 200, body);
    auto failed = f.provider->search(ProviderQuery::create(""));
    ASSERT_FALSE(failed) << body;
    // The status was 200, yet a body that can't be decoded is reported as an Http error.
    EXPECT_TRUE(std::holds_alternative<AssetError::Http>(failed.error().value)) << body;
  }
}

TEST(NotoEmojiProvider, FetchDownloadsTheAnimatedWebP) {
  NotoFixture f;
  f.service.answer("/s/e/notoemoji/latest/1f600/512.webp", 200, "RIFF....WEBP");
  // No address is given to this asset, so the request checked below shows that the provider can
  // build it from the codepoint.
  Asset a = Asset::create("noto", "1f600", AssetKind::sticker, "Grinning face");
  // The test makes neither of these nested folders.
  auto fetched = f.provider->fetch_original(a, f.folder / "new" / "folder");
  ASSERT_TRUE(fetched) << fetched.error().to_string();
  EXPECT_EQ(fetched->file, f.folder / "new" / "folder" / "original-512.webp");
  EXPECT_TRUE(fetched->extra_files.empty());
  EXPECT_EQ(f.service.targets().back(), "/s/e/notoemoji/latest/1f600/512.webp");

  // An address that is present but empty is an error; it doesn't fall back to the built one.
  a.remote["webp"] = "";
  EXPECT_EQ(f.provider->fetch_original(a, f.folder / "b").error(),
            AssetError::invalid("Can't download noto:1f600: \"\" isn't a URL"));

  AssetLicence licence = f.provider->licence(a).value();
  EXPECT_EQ(licence.spdx, "CC-BY-4.0");
  EXPECT_EQ(licence.holder, "Google");
  EXPECT_EQ(licence.credit_line, NotoEmojiProvider::credit_line(f.addresses));
}

}  // namespace
}  // namespace corvelin
