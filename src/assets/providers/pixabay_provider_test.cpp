/*
 * Drives the stock photo and video provider against a loopback service that hands out prepared
 * answers and records the target of each request it gets. A test prepares answers, calls the
 * provider, then checks the result together with the recorded targets and the files in the cache.
 * The fixture gives a test its own service, key store and clock, so counts of targets start at
 * zero and time moves only when the code moves it. The order of steps inside a test matters, since
 * a later answer for the same path replaces the earlier one and the provider remembers cached
 * answers and a refused key.
 */
#include "assets/providers/pixabay_provider.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "assets/keys/memory_secret_store.h"
#include "assets/providers/testing/loopback_service.h"

namespace corvelin {
namespace {

using testing_support::ProviderBench;

// The provider and the test share one clock and one key store, so a test can change the key or
// compute an age after the provider is built and the provider sees it.
struct PixabayFixture : ProviderBench {
  // Held by shared pointer because the lambdas below capture it by value; their copies still point
  // at the one number.
  std::shared_ptr<double> now = std::make_shared<double>(1'000'000);
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::shared_ptr<PixabayProvider> provider;

  PixabayFixture() : ProviderBench("pixabay") {
    // The store and the clock go into the environment before create, which is the only place the
    // provider is handed them.
    ProviderEnvironment with_key = environment();
    with_key.secrets = secrets;
    // Reads the number at each call, so the provider sees the time as it is then, not as it was at
    // construction.
    with_key.clock = [now = now] { return Date{*now}; };
    // A wait asked for by the pacing only adds to the shared clock, so no test really sleeps.
    provider = PixabayProvider::create(with_key, PixabayAddresses::at(service.base()),
                                       {&privacy, [now = now](double s) { *now += s; }});
    // Saved after the provider exists: the key must be read from the store when it is needed, not
    // kept from construction.
    EXPECT_TRUE(secrets->set_secret("pixabay", "SECRETKEY1"));
  }
  std::string url(std::string_view path) const { return service.url(path); }
};

// Empty kinds mean no filter, so such a query asks for images and for videos. Page and page size
// keep their defaults, which show up in the expected addresses as page=1 and per_page=30.
ProviderQuery pixabay_query(std::string text, std::set<AssetKind> kinds = {}) {
  ProviderQuery q = ProviderQuery::create(std::move(text));
  q.kinds = std::move(kinds);
  return q;
}

// A query that can't match gives an empty success, while a missing key is an error, so a caller
// can tell "nothing found" from "needs setting up".
TEST(PixabayProvider, SendsNothingWithoutAWantedKindOrTextAndNeedsAKey) {
  PixabayFixture f;
  EXPECT_EQ(f.provider->search(pixabay_query("cat", {AssetKind::music})).value(), std::vector<Asset>{});
  // The text is a space, a tab, a no-break space and an ideographic space, so the blank check has
  // to know Unicode white space, not just ASCII.
  EXPECT_EQ(f.provider->search(pixabay_query(" \t\u00A0\u3000 ")).value(), std::vector<Asset>{});
  EXPECT_TRUE(f.service.targets().empty());

  // With the key gone, search reports an error but look_up only gives none.
  ASSERT_TRUE(f.secrets->remove_secret("pixabay"));
  EXPECT_EQ(f.provider->search(pixabay_query("cat")).error(), AssetError::unavailable("Pixabay", "add a Pixabay key"));
  EXPECT_EQ(f.provider->status(), (ProviderStatus{ProviderStatus::Kind::NeedsKey,
                                                  "Add a Pixabay key to search its stock images and videos."}));
  EXPECT_EQ(f.provider->look_up("image-42", false), std::nullopt);
  // Still empty after the search, the status and the look-up: the key is checked before a request
  // goes out.
  EXPECT_TRUE(f.service.targets().empty());
}

// Checks the exact address, since the order of its items also decides the cache address: the same
// query must always make the same text.
TEST(PixabayProvider, QueryItemsAreOrderedClampedAndCachedWithoutTheKey) {
  struct Case {
    std::int64_t page, per_page;
    std::string sent;
  };
  // The page is at least 1 and the page size is held between 3 and 200: 1 is sent as 3, 500 as
  // 200, and page -5 as 1.
  const Case cases[] = {{1, 1, "page=1&per_page=3"},
                        {0, 30, "page=1&per_page=30"},
                        {-5, 500, "page=1&per_page=200"},
                        {7, 200, "page=7&per_page=200"}};
  for (const Case& c : cases) {
    // A new fixture for each case, because the counts below rely on an empty target list and an
    // empty cache.
    PixabayFixture f;
    f.service.answer("/api/", 200, R"({"hits": []})");
    ProviderQuery q = pixabay_query("cat", {AssetKind::image});
    q.page = c.page;
    q.per_page = c.per_page;
    ASSERT_TRUE(f.provider->search(q));
    ASSERT_EQ(f.service.targets().size(), 1u);
    EXPECT_EQ(f.service.targets()[0], "/api/?key=SECRETKEY1&q=cat&safesearch=true&" + c.sent) << c.sent;
    // The answer is cached under the address without the key, and a second search is answered from it.
    EXPECT_TRUE(
        std::filesystem::exists(f.provider->http().cache().file(f.url("/api/?q=cat&safesearch=true&" + c.sent))));
    ASSERT_TRUE(f.provider->search(q));
    EXPECT_EQ(f.service.targets().size(), 1u);
  }

  // 150 code points (two bytes each) are cut to their first 100.
  PixabayFixture f;
  f.service.answer("/api/videos/", 200, R"({"hits": []})");
  // U+00E9 is the two bytes C3 A9 in UTF-8, so the kept 100 code points are 200 bytes and 600
  // characters once encoded. A cut at 100 bytes would keep only 50 of them.
  std::string long_text;
  for (int i = 0; i < 150; ++i) long_text += "\u00E9";
  ASSERT_TRUE(f.provider->search(pixabay_query(long_text, {AssetKind::video})));
  std::string encoded;
  for (int i = 0; i < 100; ++i) encoded += "%C3%A9";
  ASSERT_EQ(f.service.targets().size(), 1u);
  EXPECT_EQ(f.service.targets()[0], "/api/videos/?key=SECRETKEY1&q=" + encoded + "&safesearch=true&page=1&per_page=30");
}

// Follows prepared answers through decoding, the choice of links and the merging of the two result
// lists.
TEST(PixabayProvider, HitsBecomeInterleavedAssetsWithTheirLinksAndCredits) {
  PixabayFixture f;
  f.service.answer("/api/", 200, testing_support::provider_answer("pixabay_images.json"));
  f.service.answer("/api/videos/", 200, testing_support::provider_answer("pixabay_videos.json"));
  auto found = f.provider->search(pixabay_query("beach"));
  ASSERT_TRUE(found) << found.error().to_string();
  // Hit 104 has no file and is left out; three images and one video interleave image, video, image, image.
  std::vector<std::string> ids;
  for (const Asset& a : *found) ids.push_back(a.id);
  ASSERT_EQ(ids, (std::vector<std::string>{"pixabay:image-101", "pixabay:video-201", "pixabay:image-102",
                                           "pixabay:image-103"}));

  const Asset& anna = (*found)[0];
  // The name takes the first three of the four tags and starts with a capital, while the tags
  // themselves stay as they are.
  EXPECT_EQ(anna.name, "Sunset, beach, sea");
  EXPECT_EQ(anna.tags, (std::vector<std::string>{"sunset", "beach", "sea", "sky"}));
  EXPECT_EQ(anna.credit_line, "Image by Anna from Pixabay");
  EXPECT_EQ(anna.summary, "Image by Anna from Pixabay");
  EXPECT_EQ(anna.licence_class, LicenceClass::noCredit);
  // searchKey is the address the search is cached under, without the API key. Fetching needs it to
  // drop that cached answer when its links turn out dead.
  EXPECT_EQ(anna.remote, (std::map<std::string, std::string>{
                             {"creator", "Anna"},
                             {"download", "https://cdn.example.test/101_1280.png"},
                             {"searchKey", f.url("/api/?q=beach&safesearch=true&page=1&per_page=30")}}));
  EXPECT_EQ(anna.preview_url, "https://cdn.example.test/101_640.jpg");
  EXPECT_EQ(anna.thumbnail_url, "https://cdn.example.test/101_150.jpg");
  // An image hit carries a width only for its webformat link, so the asset says 640 although the
  // download is the 1280 file.
  EXPECT_EQ(anna.width, 640);
  EXPECT_EQ(anna.popularity, 5120);

  // Only a preview: it is the download, the preview and the thumbnail; no contributor, no credit line.
  const Asset& preview_only = (*found)[2];
  // Without tags the name falls back to the kind and the service's id.
  EXPECT_EQ(preview_only.name, "Pixabay image 102");
  EXPECT_EQ(preview_only.remote.at("download"), "https://cdn.example.test/102_150.jpg");
  EXPECT_EQ(preview_only.preview_url, preview_only.remote.at("download"));
  EXPECT_EQ(preview_only.thumbnail_url, preview_only.remote.at("download"));
  EXPECT_EQ(preview_only.credit_line, std::nullopt);
  EXPECT_EQ(preview_only.summary, "Image from Pixabay");
  EXPECT_FALSE(preview_only.remote.contains("creator"));

  // "large" and "tiny" only: tiny is downloaded, with its size; the thumbnail falls back to large's.
  const Asset& video = (*found)[1];
  EXPECT_EQ(video.kind, AssetKind::video);
  EXPECT_EQ(video.name, "Waves");
  EXPECT_EQ(video.remote.at("download"), "https://cdn.example.test/201_tiny.mp4");
  EXPECT_EQ(video.width, 640);
  // The size belongs to the chosen tiny file, whereas the duration below belongs to the whole hit.
  EXPECT_EQ(video.size, 400000);
  EXPECT_EQ(video.duration, 12.5);
  EXPECT_EQ(video.preview_url, "https://cdn.example.test/201_tiny.mp4");
  EXPECT_EQ(video.thumbnail_url, "https://cdn.example.test/201_large.jpg");
  EXPECT_EQ(video.summary, "Video from Pixabay");
  EXPECT_EQ(video.remote.at("searchKey"), f.url("/api/videos/?q=beach&safesearch=true&page=1&per_page=30"));
}

// A search either answers for all the wanted kinds or fails; it never returns the images alone
// when the video search broke. Refusals of the key are also remembered, for the status.
TEST(PixabayProvider, FailuresEndTheSearchAndARefusedKeyShowsUntilASuccess) {
  {
    PixabayFixture f;
    f.service.answer("/api/", 200, testing_support::provider_answer("pixabay_images.json"));
    // The body repeats the key, so the error shows that it is redacted before the caller gets it.
    f.service.answer("/api/videos/", 500, "video search broke for SECRETKEY1");
    auto failed = f.provider->search(pixabay_query("beach"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), AssetError::http("pixabay", 500, "video search broke for [redacted]"));
  }
  {
    PixabayFixture f;
    f.service.answer("/api/", 500, "no");
    EXPECT_FALSE(f.provider->search(pixabay_query("beach")));
    EXPECT_EQ(f.service.targets().size(), 1u);  // the video search is never sent
  }
  {
    PixabayFixture f;
    // A page past the end is answered with a 400 as well, but its text doesn't mention the key, so
    // it counts as no more results.
    f.service.answer("/api/", 400, "[ERROR 400] \"page\" is out of valid range.");
    EXPECT_EQ(f.provider->search(pixabay_query("beach", {AssetKind::image})).value(), std::vector<Asset>{});
  }
  // A 401 is a refusal even with an empty body; a 400 is one only because its text speaks of the
  // key.
  const std::pair<int, std::string> refusals[] = {{401, ""}, {400, "[ERROR 400] Invalid or missing API key"}};
  for (const auto& [status, body] : refusals) {
    PixabayFixture f;
    f.service.answer("/api/", status, body);
    auto refused = f.provider->search(pixabay_query("beach", {AssetKind::image}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), AssetError::refused("Pixabay", "the API key isn't valid. Check it and save it again."))
        << status;
    const ProviderStatus rejected{ProviderStatus::Kind::KeyRejected,
                                  "Pixabay didn't accept the saved key. Check it and save it again."};
    EXPECT_EQ(f.provider->status(), rejected);
    // Another key is ready at once; the refused one again stays rejected until a request with it succeeds.
    ASSERT_TRUE(f.secrets->set_secret("pixabay", "OTHERKEY2"));
    EXPECT_EQ(f.provider->status().kind, ProviderStatus::Kind::Ready);
    ASSERT_TRUE(f.secrets->set_secret("pixabay", "SECRETKEY1"));
    // The refusal is tied to the key's value, so swapping keys doesn't clear it and saving the
    // same key again doesn't help.
    EXPECT_EQ(f.provider->status(), rejected);
    f.service.answer("/api/", 200, R"({"hits": []})");
    // Searches for a new text, which has no cached answer, so the request must go out; its success
    // clears the refusal.
    ASSERT_TRUE(f.provider->search(pixabay_query("sea", {AssetKind::image})));
    EXPECT_EQ(f.provider->status().kind, ProviderStatus::Kind::Ready);
  }
}

TEST(PixabayProvider, BadKeyAndScrubbingRules) {
  // The match ignores case: "API KEY" counts like "API key".
  EXPECT_TRUE(PixabayProvider::is_a_bad_key(AssetError::http("pixabay", 400, "Invalid API KEY")));
  EXPECT_FALSE(PixabayProvider::is_a_bad_key(AssetError::http("pixabay", 500, "key")));
  // The status decides here: 401 speaks against the key, 403 doesn't. A server error or a network
  // error doesn't either, even when its text contains "key".
  EXPECT_TRUE(PixabayProvider::is_a_bad_key(AssetError::refused("pixabay", "HTTP 401")));
  EXPECT_FALSE(PixabayProvider::is_a_bad_key(AssetError::refused("pixabay", "HTTP 403")));
  EXPECT_FALSE(PixabayProvider::is_a_bad_key(AssetError::network("pixabay", "bad key")));
  EXPECT_EQ(PixabayProvider::scrubbed(AssetError::network("pixabay", "k1 then k1"), "k1"),
            AssetError::network("pixabay", "[redacted] then [redacted]"));
  EXPECT_EQ(PixabayProvider::scrubbed(AssetError::invalid("k1"), "k1"), AssetError::invalid("k1"));
}

// The part before the hyphen picks the address and only the rest is sent as the id. Any prefix but
// "video" goes to the image search, and an id without a hyphen sends nothing.
TEST(PixabayProvider, LookUpAsksTheAddressOfTheKind) {
  const std::pair<std::string, std::string> cases[] = {
      {"video-42", "/api/videos/?key=SECRETKEY1&id=42"},
      {"image-42", "/api/?key=SECRETKEY1&id=42"},
      {"photo-42", "/api/?key=SECRETKEY1&id=42"},
      {"42", ""},
  };
  for (const auto& [provider_id, target] : cases) {
    PixabayFixture f;
    f.service.answer("/api/", 200, R"({"hits": [{"id": 42, "previewURL": "https://cdn.example.test/42.jpg"}]})");
    // No hit for videos, so look_up gives none there although its request succeeded.
    f.service.answer("/api/videos/", 200, R"({"hits": []})");
    auto found = f.provider->look_up(provider_id, false);
    EXPECT_EQ(f.service.targets(), target.empty() ? std::vector<std::string>{} : std::vector<std::string>{target})
        << provider_id;
    EXPECT_EQ(found.has_value(), provider_id.starts_with("image") || provider_id.starts_with("photo")) << provider_id;
  }
}

// Goes through three fetches: a link young enough to use as it is, one too old that is replaced
// first, and a young one that the service refuses.
TEST(PixabayProvider, FetchRefreshesOldOrDeadLinks) {
  PixabayFixture f;
  f.service.answer("/files/old.jpg", 200, "old bytes");
  f.service.answer("/files/new.jpg", 200, "new bytes");
  f.service.answer("/api/", 200,
                   fmt::format(R"({{"hits": [{{"id": 7, "largeImageURL": "{}"}}]}})", f.url("/files/new.jpg")));
  // Ages count back from the clock at the time of the call, as pacing may have moved it: 25 hours
  // at 1,000,000 give 910,000.
  auto stored = [&](double hours_old) {
    Asset a = Asset::create("pixabay", "image-7", AssetKind::image, "Seven");
    a.remote = {{"download", f.url("/files/old.jpg")}, {"searchKey", f.url("/api/?q=seven")}};
    a.updated_at = Date{*f.now - hours_old * 3600};
    return a;
  };

  auto recent = f.provider->fetch_original(stored(22), f.folder / "recent");
  ASSERT_TRUE(recent) << recent.error().to_string();
  EXPECT_EQ(recent->file, f.folder / "recent" / "original.jpg");
  EXPECT_EQ(read_whole_file(recent->file).value(), "old bytes");
  // One target means the file itself; a link 22 hours old is used without a look-up.
  EXPECT_EQ(f.service.targets().size(), 1u);

  auto old = f.provider->fetch_original(stored(25), f.folder / "old");
  ASSERT_TRUE(old) << old.error().to_string();
  EXPECT_EQ(read_whole_file(old->file).value(), "new bytes");
  EXPECT_EQ(old->asset.remote.at("download"), f.url("/files/new.jpg"));
  // Only the links come from the fresh asset. The stored name stays, where a hit without tags
  // would have given "Pixabay image 7".
  EXPECT_EQ(old->asset.name, "Seven");

  // A dead link whose fresh look-up gives the same link: the search answer that gave it leaves the cache.
  f.service.answer("/files/new.jpg", 403, "");
  // This search only puts an answer into the cache under search_key; that its hit has no file
  // doesn't matter. It must run before the answer is replaced below for the look-up.
  f.service.answer("/api/", 200, R"({"hits": [{"id": 8}]})");
  ASSERT_TRUE(f.provider->search(pixabay_query("seven", {AssetKind::image})));
  const std::string search_key = f.url("/api/?q=seven&safesearch=true&page=1&per_page=30");
  ASSERT_TRUE(std::filesystem::exists(f.provider->http().cache().file(search_key)));
  f.service.answer("/api/", 200,
                   fmt::format(R"({{"hits": [{{"id": 7, "largeImageURL": "{}"}}]}})", f.url("/files/new.jpg")));
  // One hour old, so age doesn't call for a fresh link; the 403 does.
  Asset dead = stored(1);
  dead.remote["download"] = f.url("/files/new.jpg");
  dead.remote["searchKey"] = search_key;
  auto ran_out = f.provider->fetch_original(dead, f.folder / "dead");
  ASSERT_FALSE(ran_out);
  EXPECT_EQ(ran_out.error(),
            AssetError::invalid("Pixabay's download link for Seven has run out. Search for it again to download it."));
  // Left in the cache, the old answer would hand out the same dead link when the user follows the
  // advice to search again.
  EXPECT_FALSE(std::filesystem::exists(f.provider->http().cache().file(search_key)));
  EXPECT_FALSE(std::filesystem::exists(f.folder / "dead" / "original.jpg"));
}

// The licence is put together from the asset and the provider's addresses, so no answer is
// prepared.
TEST(PixabayProvider, LicenceCarriesTheContributorAndTheTerms) {
  PixabayFixture f;
  Asset a = Asset::create("pixabay", "image-1", AssetKind::image, "One");
  a.remote["creator"] = "Anna";
  a.credit_line = "Image by Anna from Pixabay";
  a.page_url = "https://example.test/photos/1/";
  AssetLicence licence = f.provider->licence(a).value();
  EXPECT_EQ(licence.name, "Pixabay Content License");
  EXPECT_EQ(licence.holder, "Anna");
  EXPECT_EQ(licence.credit_line, a.credit_line);
  EXPECT_EQ(licence.source_url, a.page_url);
  // The terms address lies below the fixture's base, as PixabayAddresses::at moves all four
  // addresses.
  EXPECT_EQ(licence.url, f.url("/service/terms/"));
  EXPECT_EQ(licence.licence_class, LicenceClass::noCredit);
  EXPECT_EQ(f.provider->info().kinds, (std::vector<std::string>{"image", "video"}));
}

}  // namespace
}  // namespace corvelin
