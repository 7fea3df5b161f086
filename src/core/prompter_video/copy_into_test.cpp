/*
 * Checks copy_into and level_tables by filling real surfaces from create_surface and reading the
 * bytes back through plane_base. The sources carry known byte patterns and strides that differ
 * from the surface's, so a row taken with the wrong stride shows up as a wrong byte. The 64 in the
 * index sums is the surface's row length: the widths used here are small enough that their rows
 * round up to exactly 64 bytes.
 */
#include "core/prompter_video/copy_into.h"

#include <gtest/gtest.h>

namespace corvelin::prompter_video {
namespace {

using prompter::VideoFilter;

// A small bi-planar picture: every luma byte its own level, chroma the same, with strides wider than the rows.
struct Planar {
  std::uint32_t w, h;
  std::vector<std::uint8_t> luma, chroma;
  std::size_t stride;

  Planar(std::uint32_t w_, std::uint32_t h_) : w(w_), h(h_), stride(w_ + 13) {
    // For 37x21 the stride is 50, so luma takes 50 * 21 bytes. Chroma has (21 + 1) / 2 = 11 rows
    // of 19 pairs, and those 38 bytes fit the same stride.
    luma.resize(stride * h);
    chroma.resize(stride * ((h + 1) / 2));
    for (std::size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < chroma.size(); ++i) chroma[i] = static_cast<std::uint8_t>(i * 11 + 3);
  }
  // The view only points into the two vectors, so this object must outlive it.
  PixelView view(std::uint32_t format) const {
    return PixelView{format, w, h, {{luma.data(), stride, w, h}, {chroma.data(), stride, (w + 1) / 2, (h + 1) / 2}}};
  }
};

// Every byte of the picture's rows in the surface, plane 0 then plane 1.
std::vector<std::uint8_t> rows_of(const Surface& s) {
  std::vector<std::uint8_t> out;
  for (std::size_t p = 0; p < s.layout().planes.size(); ++p) {
    const PlaneLayout& pl = s.layout().planes[p];
    // Built from the width and not from bytes_per_row, so the padding at the end of a row is left
    // out of the comparison.
    const std::size_t row = std::size_t{pl.width} * pl.bytes_per_element;
    for (std::uint32_t y = 0; y < pl.height; ++y) {
      const std::uint8_t* at = s.plane_base(p) + std::size_t{y} * pl.bytes_per_row;
      out.insert(out.end(), at, at + row);
    }
  }
  return out;
}

TEST(CopyIntoTest, WithoutFilterCopiesEveryRowByItsOwnStride) {
  const Planar source(37, 21);
  auto surface = create_surface(37, 21, kFormat420f, true);
  ASSERT_TRUE(surface);
  ASSERT_TRUE(copy_into(source.view(kFormat420f), *surface, std::nullopt));
  for (std::uint32_t y = 0; y < 21; ++y) {
    for (std::uint32_t x = 0; x < 37; ++x) {
      ASSERT_EQ(surface->plane_base(0)[y * 64 + x], source.luma[y * source.stride + x]);
    }
  }
  for (std::uint32_t y = 0; y < 11; ++y) {
    // An odd width of 37 still has 19 chroma pairs, which makes 38 bytes a row.
    for (std::uint32_t x = 0; x < 38; ++x) {
      ASSERT_EQ(surface->plane_base(1)[y * 64 + x], source.chroma[y * source.stride + x]);
    }
  }
}

TEST(CopyIntoTest, FiltersMapLumaAndChromaWithinTheFormatsRange) {
  struct Case {
    std::uint32_t format;
    VideoFilter filter;
    int luma;    // every luma byte, or -1: not checked
    int chroma;  // every chroma byte, or -1
  };
  // Contrast 0 flattens luma to the middle, 16 + 109.5 rounded to 126, and chroma to 128.
  // Brightness 2 lifts v to at least 1, the top of the range; brightness 0 pushes it to 0 or
  // below, the bottom.
  const Case cases[] = {
      {kFormat420v, {1.0, 0.0}, 126, 128},
      {kFormat420v, {2.0, 1.0}, 235, -1},
      {kFormat420f, {2.0, 1.0}, 255, -1},
      {kFormat420f, {0.0, 1.0}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filter.brightness << "/" << c.filter.contrast);
    const Planar source(20, 10);
    auto surface = create_surface(20, 10, c.format, true);
    ASSERT_TRUE(surface);
    ASSERT_TRUE(copy_into(source.view(c.format), *surface, c.filter));
    for (std::uint32_t y = 0; y < 10; ++y) {
      for (std::uint32_t x = 0; x < 20; ++x) {
        if (c.luma >= 0) {
          ASSERT_EQ(surface->plane_base(0)[y * 64 + x], c.luma);
        }
        // Ten picture rows have only five chroma rows, so the check stops there.
        if (c.chroma >= 0 && y < 5) {
          ASSERT_EQ(surface->plane_base(1)[y * 64 + x], c.chroma);
        }
      }
    }
  }
  // Contrast 1 leaves chroma alone inside the range and clamps it to 16..240 in video range.
  const LevelTables tables = level_tables(VideoFilter{2.0, 1.0}, kFormat420v);
  EXPECT_EQ(tables.chroma[100], 100);
  EXPECT_EQ(tables.chroma[0], 16);
  EXPECT_EQ(tables.chroma[255], 240);
  // Level 5 lies below video black and is raised to 16 even by a neutral filter, while 100 maps to
  // itself.
  EXPECT_EQ(level_tables(VideoFilter{1.0, 1.0}, kFormat420v).luma[5], 16);
  EXPECT_EQ(level_tables(VideoFilter{1.0, 1.0}, kFormat420v).luma[100], 100);
}

TEST(CopyIntoTest, BgraFilterLeavesAlphaAlone) {
  std::vector<std::uint8_t> pixels(4 * 5 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 13);
  auto surface = create_surface(5, 3, kFormatBgra, false);
  ASSERT_TRUE(surface);
  const VideoFilter filter{1.5, 0.5};
  // The expected bytes come from the filter's own table, so this checks where the table is applied
  // and not what it holds.
  const auto table = filter.rgb_table();
  ASSERT_TRUE(copy_into(PixelView{kFormatBgra, 5, 3, {{pixels.data(), 20, 5, 3}}}, *surface, filter));
  for (std::size_t y = 0; y < 3; ++y) {
    for (std::size_t i = 0; i < 20; ++i) {
      const std::uint8_t in = pixels[y * 20 + i];
      ASSERT_EQ(surface->plane_base(0)[y * 64 + i], i % 4 == 3 ? in : table[in]) << y << "," << i;
    }
  }
}

TEST(CopyIntoTest, RefusedSourcesAndSurfacesLeaveTheSurfaceAsItWas) {
  auto surface = create_surface(8, 4, kFormatBgra, false);
  ASSERT_TRUE(surface);
  // The fill of 9 differs from the source's 200, so a stray write would show in the comparison
  // below.
  std::fill(surface->plane_base(0), surface->plane_base(0) + surface->layout().alloc_size, 9);
  const auto before = rows_of(*surface);
  std::vector<std::uint8_t> pixels(32 * 4, 200);
  EXPECT_FALSE(copy_into(std::nullopt, *surface, std::nullopt));
  // This format is none of the three known ones, so the call returns before it looks at the
  // planes.
  EXPECT_FALSE(copy_into(PixelView{0x31323334, 8, 4, {{pixels.data(), 32, 8, 4}}}, *surface, std::nullopt));
  EXPECT_FALSE(copy_into(PixelView{kFormatBgra, 8, 4, {{pixels.data(), 32, 8, 4}}}, Surface{}, std::nullopt));
  // A plane without memory is skipped, yet the copy counts as done.
  EXPECT_TRUE(copy_into(PixelView{kFormatBgra, 8, 4, {{nullptr, 32, 8, 4}}}, *surface, std::nullopt));
  EXPECT_EQ(rows_of(*surface), before);
}

TEST(CopyIntoTest, LargerSourceNeverWritesPastTheSurface) {
  std::vector<std::uint8_t> pixels(4 * 40 * 30, 0xAB);
  // The surface's rows are 16 * 4 = 64 bytes, so its pixels end at byte 512. The source offers 160
  // bytes a row and 30 rows, more than fits both ways.
  auto surface = create_surface(16, 8, kFormatBgra, false);
  ASSERT_TRUE(surface);
  ASSERT_TRUE(copy_into(PixelView{kFormatBgra, 40, 30, {{pixels.data(), 160, 40, 30}}}, *surface, std::nullopt));
  const std::uint8_t* base = surface->plane_base(0);
  EXPECT_EQ(base[8 * 64 - 1], 0xAB);
  // The rest of the mapping's last page lies past the pixels: rows beyond the eighth would land there.
  for (std::size_t i = 8 * 64; i < 8 * 64 + 1024; ++i) ASSERT_EQ(base[i], 0) << i;
}

}  // namespace
}  // namespace corvelin::prompter_video
