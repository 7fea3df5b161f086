#include "media/io/stills/image_cache.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/modification_date.h"
#include "core/testing/checkout.h"
#include "media/io/testing/still_test_support.h"

namespace corvelin::av::stills {
namespace {

// A decoder that counts its calls by path; paths named "bad*" don't decode.
struct CountingDecoder {
  std::map<std::string, int> calls;

  ImageCache::Decoder decoder() {
    return [this](const std::filesystem::path& path) -> std::optional<StillImage> {
      ++calls[path.string()];
      if (path.filename().string().starts_with("bad")) return std::nullopt;
      return StillImage{{0, 0, 0, 1}, 1, 1, false};
    };
  }
};

std::string name(int i) { return "/no/such/folder/still-" + std::to_string(i) + ".png"; }

TEST(ImageCache, LeavesInInsertionOrderAndHitsDoNotRefresh) {
  CountingDecoder counting;
  ImageCache cache(counting.decoder());
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(cache.image(name(i)));
  const SharedStill first = cache.image(name(0));  // a hit: no decode, and no change of order
  EXPECT_EQ(counting.calls[name(0)], 1);
  ASSERT_TRUE(cache.image(name(64)));  // the 65th pushes out the first inserted
  const SharedStill again = cache.image(name(0));
  EXPECT_EQ(counting.calls[name(0)], 2);
  EXPECT_NE(again, first);  // a fresh decode; the old holder keeps its own
  // Decoding the first again pushed out the second; the third is still there.
  cache.image(name(2));
  EXPECT_EQ(counting.calls[name(2)], 1);
  cache.image(name(1));
  EXPECT_EQ(counting.calls[name(1)], 2);
}

// Stills of `pixels` pixels each, by name; each holds 16 bytes a pixel.
ImageCache::Decoder sized_stills(std::map<std::string, int>& calls) {
  return [&calls](const std::filesystem::path& path) -> std::optional<StillImage> {
    ++calls[path.filename().string()];
    const auto pixels = static_cast<std::uint32_t>(std::stoul(path.stem().string().substr(1)));
    return StillImage{std::vector<float>(std::size_t{pixels} * 4, 1.0f), pixels, 1, false};
  };
}

TEST(ImageCache, KeepsItsPixelsWithinTheByteBudgetOldestLeavingFirst) {
  const struct {
    std::vector<std::string> asked;  // "p{pixels}" stills, in order; a name asked again is a hit while held
    std::uint64_t held;              // bytes held at the end
    std::vector<std::string> decoded_twice;
  } cases[] = {
      {{"p100", "p200", "p300"}, 9'600, {}},
      // The third goes over 16,000 bytes: the first leaves, and asking for it again decodes it anew, which
      // pushes out the second.
      {{"p400", "p401", "p402", "p400", "p402"}, 12'832, {"p400"}},
      // A still larger than the budget alone stays until the next one comes.
      {{"p2000", "p2000", "p10"}, 160, {}},
  };
  for (const auto& c : cases) {
    std::map<std::string, int> calls;
    ImageCache cache(sized_stills(calls), ImageCache::kBound, 16'000);
    for (const std::string& still : c.asked) ASSERT_TRUE(cache.image("/no/such/folder/" + still + ".png"));
    EXPECT_EQ(cache.bytes(), c.held) << c.asked.front();
    std::vector<std::string> twice;
    for (const auto& [file, count] : calls)
      if (count > 1) twice.push_back(std::filesystem::path(file).stem().string());
    EXPECT_EQ(twice, c.decoded_twice) << c.asked.front();
  }
}

TEST(ImageCache, FailuresAreNotCached) {
  CountingDecoder counting;
  ImageCache cache(counting.decoder());
  EXPECT_FALSE(cache.image("/no/such/folder/bad.png"));
  EXPECT_FALSE(cache.image("/no/such/folder/bad.png"));
  EXPECT_EQ(counting.calls["/no/such/folder/bad.png"], 2);
}

TEST(ImageCache, KeyFollowsTheModificationTime) {
  const platform::testing::ScratchFolder folder("image-cache");
  const auto path = folder / "a.png";
  EXPECT_EQ(ImageCache::key(path), path.string() + "|0");  // missing
  platform::testing::write_file(path, {1});
  CountingDecoder counting;
  ImageCache cache(counting.decoder());
  const struct {
    double unix_seconds;
    const char* text;
  } cases[] = {{1'700'000'000, "1700000000"}, {1'700'000'000.25, "1700000000.25"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(fingerprint::set_modification_date(path, Date{c.unix_seconds - Date::unix_offset}));
    EXPECT_EQ(ImageCache::key(path), path.string() + "|" + c.text);
    cache.image(path);
    cache.image(path);
  }
  // One decode for each version of the file.
  EXPECT_EQ(counting.calls[path.string()], 2);
}

TEST(ImageCache, SharedCacheDecodesRealFiles) {
  const std::string path = checkout::testdata().string() + "/media/still.jpg";
  const SharedStill image = ImageCache::shared().image(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 64u);
  EXPECT_EQ(ImageCache::shared().image(path), image);
}

}  // namespace
}  // namespace corvelin::av::stills
