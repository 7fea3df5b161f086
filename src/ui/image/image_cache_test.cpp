/*
 * Checks the picture cache and the decoding it rests on. The fixture's tests give the cache a
 * decoder that goes by name and counts its calls, so the counts tell a fresh decoding from a
 * stored entry. Requests given the dispatcher stay loading until `run_until_parked` runs the
 * queued work; requests without one come back finished. The budget test brings its own decoder and
 * a tiny budget, and the last test feeds good and broken bytes to the image decoder.
 */
#include "ui/image/image_cache.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/core/test_dispatcher.h"

namespace corvelin::ui {
namespace {

SharedImage picture(int width, int height, std::uint32_t colour = 0xFF3A6EA5) {
  return *Image::from_pixels(width, height,
                             std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, colour));
}

// Decodes by name: "ok..." gives a picture, anything else fails; counts its calls.
struct FakeDecoder {
  std::map<std::string, int>* calls;
  Result<SharedImage, std::string> operator()(const std::string& path) const {
    ++(*calls)[path];
    if (path.starts_with("ok")) return picture(4, 3);
    return unexpected(std::string("not a picture"));
  }
};

struct ImageCacheTest : ::testing::Test {
  std::map<std::string, int> calls;
  TestDispatcher dispatcher;
  // Declared after `calls`, so the cache is destroyed before the map its decoder points into.
  ImageCache cache{FakeDecoder{&calls}};
};

TEST_F(ImageCacheTest, EntriesGoFromLoadingToLoadedOrFailedAndWaitersHearOnce) {
  int heard = 0;
  const int window = 0;
  EXPECT_EQ(cache.request("ok.png", &dispatcher, &window, [&] { ++heard; }).state, ImageState::loading);
  EXPECT_EQ(cache.request("ok.png", &dispatcher, &window, [&] { ++heard; }).state, ImageState::loading);
  EXPECT_EQ(cache.request("bad.png", &dispatcher, &window, [&] { ++heard; }).state, ImageState::loading);
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(cache.decoding(), 2u);
  dispatcher.run_until_parked();
  EXPECT_EQ(heard, 2);  // one per entry for the one waiter
  EXPECT_EQ(cache.decoding(), 0u);

  const ImageEntry loaded = cache.request("ok.png", &dispatcher);
  EXPECT_EQ(loaded.state, ImageState::loaded);
  ASSERT_TRUE(loaded.image);
  EXPECT_EQ(loaded.image->width(), 4);
  const ImageEntry failed = *cache.find("bad.png");
  EXPECT_EQ(failed.state, ImageState::failed);
  EXPECT_EQ(failed.error, "not a picture");
  // Three requests for this path, two while loading and one after, led to a single decoding.
  EXPECT_EQ(calls["ok.png"], 1);
  EXPECT_EQ(calls["bad.png"], 1);

  // Without a dispatcher the picture is decoded at once.
  EXPECT_EQ(cache.request("ok-now.png").state, ImageState::loaded);
  EXPECT_FALSE(cache.find("never.png"));
}

TEST_F(ImageCacheTest, RemovingWhileLoadingDropsTheResultAndAskingAgainDecodesAgain) {
  int heard = 0;
  (void)cache.request("ok.png", &dispatcher, this, [&] { ++heard; });
  EXPECT_TRUE(cache.remove("ok.png"));
  EXPECT_FALSE(cache.remove("ok.png"));
  dispatcher.run_until_parked();
  EXPECT_FALSE(cache.find("ok.png"));
  EXPECT_EQ(heard, 0);

  (void)cache.request("ok.png", &dispatcher);
  dispatcher.run_until_parked();
  EXPECT_EQ(cache.find("ok.png")->state, ImageState::loaded);
  // The decoding of the removed entry ran as well, its result dropped, and the new request started
  // a second.
  EXPECT_EQ(calls["ok.png"], 2);
}

TEST_F(ImageCacheTest, ADecodingDroppedUnrunLeavesNoEntryBehind) {
  {
    // Destroyed with the decoding still queued. An entry left loading here would keep later
    // requests waiting for an end that never comes.
    TestDispatcher closing;
    (void)cache.request("ok.png", &closing);
  }
  EXPECT_FALSE(cache.find("ok.png"));
}

TEST_F(ImageCacheTest, CopiesForDrawingAreKeptUntilDroppedOrRemoved) {
  const SharedImage shared = picture(8, 8);
  const auto half = cache.scaled(shared, 4, 4);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->pixels.size(), 16u);
  EXPECT_EQ(cache.scaled(shared, 4, 4), half);
  EXPECT_TRUE(cache.drop_image(shared));
  EXPECT_FALSE(cache.drop_image(shared));  // nothing held any more
  // `half` still holds the old copy, so its address cannot be reused and a different pointer
  // proves a new copy was made.
  EXPECT_NE(cache.scaled(shared, 4, 4), half);

  const SharedImage loaded = cache.request("ok.png").image;
  ASSERT_TRUE(cache.scaled(loaded, 2, 2));
  EXPECT_TRUE(cache.remove("ok.png"));
  EXPECT_FALSE(cache.drop_image(loaded));  // the removal released them

  EXPECT_FALSE(cache.scaled(shared, 0, 4));
  EXPECT_FALSE(cache.scaled(shared, Image::kMaxSide + 1, 4));
}

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The span only points into the bytes. Temporaries passed below live until the end of the full
// expression, so they outlast the decoding call.
std::span<const unsigned char> span_of(const QByteArray& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::size_t>(bytes.size())};
}

TEST(ImageCacheBudget, LoadedPicturesAskedForLongestAgoLeaveBeyondTheBudget) {
  // Pictures "w{width}" one pixel high, four bytes a pixel; the budget holds 100 bytes.
  const struct {
    std::vector<std::string> asked;
    std::vector<std::string> kept;  // in path order
    std::uint64_t bytes;
  } cases[] = {
      {{"w10", "w15"}, {"w10", "w15"}, 100},
      {{"w10", "w11", "w12"}, {"w11", "w12"}, 92},
      // Asking again counts as use: the first outlives the second.
      {{"w10", "w11", "w10", "w12"}, {"w10", "w12"}, 88},
      // A picture larger than the budget alone stays until another is loaded.
      {{"w10", "w30"}, {"w30"}, 120},
      {{"w30", "w1"}, {"w1"}, 4},
  };
  // The second case loads 40 + 44 + 48 = 132 bytes, so w10 leaves and 92 remain; in the third w10
  // was asked for again, so w11 leaves and 40 + 48 = 88 remain. Exactly 100 bytes, as in the
  // first, is still within the budget.
  for (const auto& c : cases) {
    std::map<std::string, int> calls;
    ImageCache cache(
        [&calls](const std::string& path) -> Result<SharedImage, std::string> {
          ++calls[path];
          return picture(std::stoi(path.substr(1)), 1);
        },
        100);
    for (const std::string& path : c.asked) cache.request(path);
    std::vector<std::string> kept;
    // Looks with `find`, which starts no decoding, so a path that has left is not loaded again by
    // the check; the map yields the paths in order.
    for (const auto& [path, count] : calls)
      if (cache.find(path)) kept.push_back(path);
    EXPECT_EQ(kept, c.kept) << c.asked.back();
    EXPECT_EQ(cache.bytes(), c.bytes) << c.asked.back();
  }
}

TEST(DecodeImage, PicturesDecodeAndBadOnesFail) {
  QImage source(3, 2, QImage::Format_ARGB32);
  source.fill(QColor(255, 0, 0, 128));
  const QByteArray good = png(source);
  const auto decoded = decode_image(span_of(good));
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)->width(), 3);
  // Red 255 at alpha 128 becomes 255 × 128 / 255 = 128, so the alpha and red bytes are both 0x80.
  EXPECT_EQ((*decoded)->pixels().front(), 0x80800000u);  // premultiplied

  EXPECT_FALSE(decode_image(span_of(good.left(good.size() / 2))));
  EXPECT_FALSE(decode_image(span_of(QByteArray("GIF89a but not really"))));
  EXPECT_FALSE(decode_image({}));

  // One pixel beyond the longest side allowed; one bit a pixel keeps the source small.
  QImage wide(Image::kMaxSide + 1, 1, QImage::Format_Mono);
  wide.fill(0);
  const auto refused = decode_image(span_of(png(wide)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "failed to allocate");

  EXPECT_FALSE(decode_image_file("/nonexistent/picture.png"));
  EXPECT_FALSE(Image::from_pixels(2, 2, {1, 2, 3}));
  EXPECT_FALSE(Image::from_pixels(0, 2, {}));
}

}  // namespace
}  // namespace corvelin::ui
