/*
 * Exercises the preview through its public calls: when a picture is due, which size and source
 * rows it gets, what the converted pixels hold, and which input is turned away. Tests that need a
 * picture offer rows and then poll take(), since the result arrives from a worker thread. Sources
 * are flat or split into plain halves, so the expected bytes can be worked out by hand. The size
 * and row helpers are checked directly, without a preview.
 */
#include "record/feedback/preview.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace corvelin::record::feedback {
namespace {

// Source times count 705,600,000 units a second. Rounding keeps 0.033 at 23,284,800 units even
// when the double product falls just beside it.
Time seconds(double s) { return Time{static_cast<std::int64_t>(std::llround(s * 705'600'000.0))}; }

// Waits (bounded) for the worker's picture.
std::optional<PreviewFrame> wait_for_picture(Preview& preview) {
  // 5,000 tries with a millisecond's sleep after each empty one give the worker at least five
  // seconds, and a missing picture then fails the test instead of hanging it.
  for (int i = 0; i < 5000; ++i) {
    if (auto frame = preview.take()) return frame;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

TEST(Preview, PacingByTheInterval) {
  Preview preview(1920, 30);
  EXPECT_TRUE(preview.due(seconds(0)));
  // The refusal must not move the mark left by time 0, or the next call would measure only 13 ms
  // and be refused as well.
  EXPECT_FALSE(preview.due(seconds(0.02)));
  EXPECT_TRUE(preview.due(seconds(0.033))) << "0.033 is within a millisecond of 1/30";
  EXPECT_TRUE(preview.due(seconds(0.01))) << "a time before the last accepted one";
  // Refused times count as offered too: four calls, three of them accepted.
  EXPECT_EQ(preview.stats().offered, 4u);
}

TEST(Preview, OutputSizes) {
  struct Case {
    std::uint32_t w, h, shown_w, shown_h;
    bool cover;
    std::uint32_t max_width;
    PreviewSize size;
  };
  // Covering 300 × 300 scales 1920 × 1080 by 300/1080 to 533.3 × 300, and fitting scales it by
  // 300/1920 to 300 × 168.75; the nearest even sides are 534 and 168. With the shown size unknown
  // the width is 640 unless the limit is lower. A width of 3 gives 2, as 4 would exceed the
  // source.
  const Case cases[] = {
      {1920, 1080, 0, 0, false, 1920, {640, 360}},     {1920, 1080, 300, 300, true, 1920, {534, 300}},
      {1920, 1080, 300, 300, false, 1920, {300, 168}}, {1920, 1080, 4000, 4000, true, 1920, {1920, 1080}},
      {1920, 1080, 0, 0, false, 320, {320, 180}},      {1, 1, 0, 0, false, 1920, {2, 2}},
      {3, 1000, 0, 0, false, 1920, {2, 1000}},         {0, 1080, 300, 300, false, 1920, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(preview_size(c.w, c.h, c.shown_w, c.shown_h, c.cover, c.max_width), c.size)
        << c.w << "x" << c.h << " in " << c.shown_w << "x" << c.shown_h;
}

TEST(Preview, ShownSizes) {
  Preview preview(1920, 30);
  EXPECT_FALSE(preview.shown_in());
  preview.show_in(true, 300, 0);
  EXPECT_FALSE(preview.shown_in()) << "none while a side is 0";
  preview.show_in(true, 299.5f, 20'000);
  EXPECT_EQ(preview.shown_in(), (Preview::ShownIn{300, 16'384, true}));
  preview.show_in(false, std::numeric_limits<float>::quiet_NaN(), 100);
  EXPECT_FALSE(preview.shown_in());
  preview.show_in(false, std::numeric_limits<float>::infinity(), 100);
  EXPECT_FALSE(preview.shown_in());
  // A negative side is held to 0, which then counts as unknown.
  preview.show_in(false, -5, 100);
  EXPECT_FALSE(preview.shown_in());
}

TEST(Preview, RowChoices) {
  EXPECT_EQ(choose_rows(0, 360, 1080).first, 0u);
  // Three source rows stand behind an output row here; rows 0 and 2 are taken and row 1 is
  // skipped.
  EXPECT_EQ(choose_rows(0, 360, 1080).second, 2u);
  EXPECT_TRUE(choose_rows(0, 360, 1080).two);
  EXPECT_EQ(choose_rows(1, 2, 1).first, 0u) << "one source row for two output rows";
  EXPECT_FALSE(choose_rows(1, 2, 1).two);
  EXPECT_EQ(choose_rows(1, 2, 2).first, 1u);
}

TEST(Preview, FlatGreyNv12IsGrey130) {
  Preview preview(1920, 30);
  const std::uint32_t w = 64, h = 36;
  // Chroma has half the rows but as many bytes in each: 32 pairs of two bytes for 64 pixels.
  const std::vector<std::uint8_t> luma(w * h, 128), chroma(w * (h / 2), 128);
  preview.offer_nv12(w, h, seconds(1), luma, w, chroma, w);
  const auto frame = wait_for_picture(preview);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 64u);
  EXPECT_EQ(frame->height, 36u);
  EXPECT_EQ(frame->sequence, 0u);
  EXPECT_EQ(frame->time, seconds(1));
  const std::span<const std::uint8_t> grey = frame->bytes();
  // Video-range luma 128 becomes (128 − 16) × 255 / 219 = 130.4, so 130; chroma 128 means no
  // colour, which leaves the three channels equal.
  for (std::size_t i = 0; i < grey.size(); i += 4)
    ASSERT_EQ((std::array<int, 4>{grey[i], grey[i + 1], grey[i + 2], grey[i + 3]}),
              (std::array<int, 4>{130, 130, 130, 255}))
        << "pixel " << i / 4;
  EXPECT_EQ(preview.stats().source_width, 64u);
  // Polls that found nothing must not count, only the one that returned the frame.
  EXPECT_EQ(preview.stats().taken, 1u);

  // Odd sides: three chroma columns and two chroma rows for a 5 × 3 picture, rows padded to 6 bytes.
  const std::vector<std::uint8_t> odd_luma(6 * 3, 128), odd_chroma(6 * 2, 128);
  preview.offer_nv12(5, 3, seconds(2), odd_luma, 6, odd_chroma, 6);
  const auto odd = wait_for_picture(preview);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->width, 4u);
  EXPECT_EQ(odd->height, 2u);
  EXPECT_EQ(
      std::vector<std::uint8_t>(odd->bytes().begin(), odd->bytes().end()),
      (std::vector<std::uint8_t>{130, 130, 130, 255, 130, 130, 130, 255, 130, 130, 130, 255, 130, 130, 130, 255,
                                 130, 130, 130, 255, 130, 130, 130, 255, 130, 130, 130, 255, 130, 130, 130, 255}));
}

TEST(Preview, BgraAveragesBlocksAndOneSourcePixelFillsTwoByTwo) {
  Preview preview(1920, 30);
  // 4 × 2 source, left half black, right half white, shown at 2 × 2 (it cannot shrink below 2).
  const std::vector<std::uint8_t> pixels = {0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                            0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  // Fitting 4 × 2 into 2 × 1 halves both sides, and the height of 1 is then raised to 2. An output
  // pixel thus averages two source columns of one colour; a block across the middle would come out
  // grey.
  preview.show_in(false, 2, 1);
  preview.offer_bgra(4, 2, seconds(0), pixels, 16);
  auto frame = wait_for_picture(preview);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width, 2u);
  EXPECT_EQ(frame->bytes()[0], 0);
  EXPECT_EQ(frame->bytes()[4], 255);
  EXPECT_EQ(frame->pixels[1], 0xFFFFFFFFu) << "the words read as 0xAARRGGBB";

  // The vector dies with this statement, so the rows have to be copied during the call. Its alpha
  // of 0 must not survive, as the picture is opaque whatever the source holds.
  preview.offer_bgra(1, 1, seconds(1), std::vector<std::uint8_t>{10, 20, 30, 0}, 4);
  frame = wait_for_picture(preview);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 2u);
  EXPECT_EQ(frame->height, 2u);
  const std::span<const std::uint8_t> fill = frame->bytes();
  for (std::size_t i = 0; i < 16; i += 4)
    EXPECT_EQ((std::array<int, 4>{fill[i], fill[i + 1], fill[i + 2], fill[i + 3]}),
              (std::array<int, 4>{10, 20, 30, 255}));
  EXPECT_EQ(frame->sequence, 1u);
}

TEST(Preview, BadPlanesGiveNoPicture) {
  Preview preview(1920, 30);
  // One byte short of ten rows of 400, so only the last row reaches past the end.
  const std::vector<std::uint8_t> short_rows(100 * 10 * 4 - 1, 0);
  preview.offer_bgra(100, 10, seconds(0), short_rows, 400);
  preview.offer_bgra(100, 10, seconds(0), std::vector<std::uint8_t>(100 * 10 * 4, 0), 399);
  preview.offer_bgra(100, 10, seconds(0), {}, 400);
  const std::vector<std::uint8_t> luma(64 * 36, 128);
  preview.offer_nv12(64, 36, seconds(0), luma, 64, {}, 64);
  // Both planes are long enough here and only the luma stride is wrong: 63 bytes for 64 pixels.
  preview.offer_nv12(64, 36, seconds(0), luma, 63, luma, 64);
  EXPECT_EQ(preview.stats().posted, 0u);
  EXPECT_FALSE(preview.worker_started());
}

// Asking whether a picture is due must not start the worker, and the destructor has to cope with
// having none to join.
TEST(Preview, DroppedUnusedStartsNoThread) {
  Preview preview(1920, 15);
  EXPECT_TRUE(preview.due(seconds(0)));
  EXPECT_FALSE(preview.worker_started());
}

}  // namespace
}  // namespace corvelin::record::feedback
