/*
 * Checks the two ways between a libav picture and a DecodedFrame: decoded(), which copies planes
 * out, and planes_in_place(), which reads a frame's planes where they lie. Both helpers number the
 * bytes by plane and row, so a misplaced or missing row shows in its value. The in-place test
 * joins the two by decoding the picture it made and comparing that with the frame it started from.
 * The refusal tests cover formats and plane sizes that must give nothing.
 */
#include "media/io/frames/pixel_buffer.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace corvelin::av::platform {
namespace {

// Fills each row to its full stride with plane * 100 + row, padding included, so one byte tells
// where it came from: 102 is plane 1, row 2.
PixelBuffer buffer(AVPixelFormat format, int width, int height, double seconds = 1.5) {
  libav::Frame frame = libav::make_frame();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  for (int p = 0; p < 4 && frame->data[p] != nullptr; ++p) {
    // Half the rows rounded up, as 4:2:0 chroma has at an odd height: 5 rows of luma go with 3 of
    // chroma. BGRA has plane 0 alone and never comes to this case.
    const int rows = p == 0 ? height : (height + 1) / 2;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < frame->linesize[p]; ++x)
        frame->data[p][y * frame->linesize[p] + x] = std::uint8_t(p * 100 + y);
    }
  }
  return PixelBuffer(std::move(frame), seconds);
}

TEST(PixelBufferDecoded, CopiesEachPlaneWithItsRowsAndPadding) {
  struct Case {
    AVPixelFormat format;
    AVColorRange range;
    PixelLayout layout;
    std::size_t planes;
  };
  for (const Case& c : {Case{AV_PIX_FMT_NV12, AVCOL_RANGE_MPEG, PixelLayout::video_range_420, 2},
                        Case{AV_PIX_FMT_NV12, AVCOL_RANGE_JPEG, PixelLayout::full_range_420, 2},
                        Case{AV_PIX_FMT_BGRA, AVCOL_RANGE_UNSPECIFIED, PixelLayout::bgra, 1}}) {
    // The odd height makes the rounding of the chroma rows count.
    PixelBuffer source = buffer(c.format, 6, 5);
    // frame() gives a const view, but the frame behind it was not made const, so it can be tagged
    // here after the picture has been built.
    const_cast<AVFrame&>(source.frame()).color_range = c.range;
    const std::optional<DecodedFrame> frame = source.decoded();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->layout, c.layout);
    EXPECT_EQ(frame->width, 6u);
    EXPECT_EQ(frame->height, 5u);
    EXPECT_EQ(frame->time, 1.5);
    ASSERT_EQ(frame->planes.size(), c.planes);
    // Luma has all 5 rows, interleaved chroma (5 + 1) / 2 = 3.
    const std::size_t rows[] = {5, 3};
    for (std::size_t p = 0; p < c.planes; ++p) {
      const Plane& plane = frame->planes[p];
      // The copy keeps libav's stride instead of packing the rows, so the plane's size is stride
      // times rows.
      EXPECT_EQ(plane.bytes_per_row, static_cast<std::size_t>(source.frame().linesize[p]));
      ASSERT_EQ(plane.data.size(), plane.bytes_per_row * rows[p]);
      // The last byte of the last row's padding: 4 in plane 0 and 102 in plane 1. It matches only
      // if the copy runs to the very end of the plane.
      EXPECT_EQ(plane.data.back(), std::uint8_t(p * 100 + rows[p] - 1));
    }
  }
}

// The expected numbers are DecodedFrame's own codes, not libav's enum values. The frame is tagged
// anew and decoded again, so each call must read the tags as they stand then.
TEST(PixelBufferDecoded, MapsColourTagsAndUnknowns) {
  PixelBuffer tagged = buffer(AV_PIX_FMT_NV12, 4, 4);
  AVFrame& f = const_cast<AVFrame&>(tagged.frame());
  f.colorspace = AVCOL_SPC_BT2020_NCL;
  f.color_primaries = AVCOL_PRI_SMPTE432;
  f.color_trc = AVCOL_TRC_ARIB_STD_B67;
  std::optional<DecodedFrame> frame = tagged.decoded();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->matrix, 2);
  EXPECT_EQ(frame->primaries, 1);
  EXPECT_EQ(frame->transfer, 4);

  // A tag with no code of its own and one left unspecified both come back as kUnknownColourTag,
  // and the picture is still decoded.
  f.colorspace = AVCOL_SPC_YCGCO;
  f.color_primaries = AVCOL_PRI_UNSPECIFIED;
  f.color_trc = AVCOL_TRC_GAMMA28;
  frame = tagged.decoded();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->matrix, kUnknownColourTag);
  EXPECT_EQ(frame->primaries, kUnknownColourTag);
  EXPECT_EQ(frame->transfer, kUnknownColourTag);
}

TEST(PixelBufferDecoded, RefusesOtherFormats) {
  // P010 has two planes like NV12 but 16-bit samples, and YUV420P keeps its chroma in two separate
  // planes. The last picture is a newly allocated frame with neither format nor planes.
  EXPECT_FALSE(buffer(AV_PIX_FMT_P010LE, 4, 4).decoded());
  EXPECT_FALSE(buffer(AV_PIX_FMT_YUV420P, 4, 4).decoded());
  EXPECT_FALSE(PixelBuffer(libav::make_frame(), 0).decoded());
}

}  // namespace
}  // namespace corvelin::av::platform

namespace corvelin::av::platform {
namespace {

// A frame of every layout, its planes padded and numbered by plane and row.
DecodedFrame numbered(PixelLayout layout, std::uint32_t width, std::uint32_t height) {
  // The three colour tags differ from one another, so a mix-up between them would show when the
  // frame is compared whole.
  DecodedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.layout = layout;
  frame.matrix = 0;
  frame.primaries = 3;
  frame.transfer = 4;
  frame.time = 2.25;
  const std::size_t plane_count = layout == PixelLayout::bgra ? 1 : 2;
  for (std::size_t p = 0; p < plane_count; ++p) {
    const std::size_t rows = p == 0 ? height : (height + 1) / 2;
    // Bytes a row needs without padding. At width 7 that is 28 for BGRA, 7 for luma, and 2 * 4 = 8
    // for chroma, whose odd last column still takes a full pair.
    const std::size_t row = layout == PixelLayout::bgra ? 4 * width : p == 0 ? width : 2 * ((width + 1) / 2);
    // Three bytes past the row make the stride differ from the row's length, so code that takes
    // the planes for packed reads the wrong bytes.
    Plane plane{std::vector<std::uint8_t>((row + 3) * rows), row + 3};
    for (std::size_t y = 0; y < rows; ++y)
      std::fill_n(plane.data.begin() + static_cast<std::ptrdiff_t>(y * plane.bytes_per_row), plane.bytes_per_row,
                  std::uint8_t(p * 100 + y));
    frame.planes.push_back(std::move(plane));
  }
  return frame;
}

TEST(PixelBufferInPlace, ReadsThePlanesWhereTheyAreAndHoldsTheirOwner) {
  for (const PixelLayout layout : {PixelLayout::video_range_420, PixelLayout::full_range_420, PixelLayout::bgra}) {
    // The frame is its own owner here: the picture points into its planes while its buffers hold a
    // share of it.
    auto owner = std::make_shared<const DecodedFrame>(numbered(layout, 7, 5));
    std::optional<PixelBuffer> picture = planes_in_place(*owner, owner);
    ASSERT_TRUE(picture);
    const AVFrame& f = picture->frame();
    EXPECT_EQ(f.data[0], owner->planes[0].data.data());
    // 7 * 4 + 3 = 31 for BGRA and 7 + 3 = 10 for luma: the frame's stride is passed on as it is.
    EXPECT_EQ(f.linesize[0], 7 * (layout == PixelLayout::bgra ? 4 : 1) + 3);
    // Read back, the picture is the frame it reads: planes, tags and time.
    EXPECT_EQ(picture->decoded(), *owner);

    // The buffers hold the owner: it outlives the last frame that refers to them, not the picture.
    const std::weak_ptr<const DecodedFrame> watched = owner;
    libav::Frame reference = libav::make_frame();
    // A second frame takes its own references to the same buffers, as a consumer that keeps the
    // picture would.
    ASSERT_GE(av_frame_ref(reference.get(), &f), 0);
    owner.reset();
    // With the test's share and the picture gone, the buffers of the second frame are all that
    // keeps the planes alive.
    picture.reset();
    EXPECT_FALSE(watched.expired());
    reference.reset();
    EXPECT_TRUE(watched.expired());
  }
}

TEST(PixelBufferInPlace, RefusesPlanesShorterThanTheirRows) {
  DecodedFrame frame = numbered(PixelLayout::video_range_420, 8, 4);
  // Chroma has two rows at a stride of 11, 22 bytes in all. The last row needs 8 bytes from offset
  // 11, so 19 must be there. Cutting 4 leaves 18, one too few, where cutting 3 would have taken
  // padding alone.
  frame.planes[1].data.resize(frame.planes[1].data.size() - 4);
  EXPECT_FALSE(planes_in_place(frame, nullptr));
  frame = numbered(PixelLayout::video_range_420, 8, 4);
  // A stride of 6 can't hold a luma row of 8 bytes, however many bytes the plane has.
  frame.planes[0].bytes_per_row = 6;
  EXPECT_FALSE(planes_in_place(frame, nullptr));
  frame.planes.pop_back();
  EXPECT_FALSE(planes_in_place(frame, nullptr));
  EXPECT_FALSE(planes_in_place(DecodedFrame{}, nullptr));
}

}  // namespace
}  // namespace corvelin::av::platform
