#include "media/io/stills/image_cache.h"

#include <map>
#include <string>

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
