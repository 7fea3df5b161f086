/*
 * Turns BGRA pictures into video-range 4:2:0 frames with a full-size luma plane and a half-height
 * plane of interleaved chroma pairs. One entry point shrinks by a whole factor; the other fits a
 * picture to a given size, using such a factor where one matches and otherwise averaging it onto a
 * centred place on a black canvas. Both end in convert, and pixels are read through BgraView's
 * limits, so missing input comes out black. Output sides are rounded down to even numbers, since
 * one chroma pair covers two by two pixels.
 */
#include "record/screen/nv12.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numeric/saturating.h"

namespace corvelin::record::screen {
namespace {

// The readable part of a BGRA slice: rows that lie whole inside the bytes, columns that fit a row. Pixels outside
// it read as black, so short input never leads outside the slice.
struct BgraView {
  // Borrowed, not owned: the bytes must outlive the view.
  const std::uint8_t* pixels = nullptr;
  // The distance between row starts, which may be more than four bytes per column when rows are
  // padded.
  std::size_t bytes_per_row = 0;
  std::uint32_t width = 0;  // readable columns
  std::uint32_t rows = 0;   // readable rows

  BgraView(const std::uint8_t* p, std::size_t byte_count, std::size_t row_bytes, std::uint32_t w, std::uint32_t h)
      : pixels(p), bytes_per_row(row_bytes) {
    // With no pixels both counts stay 0, so row() gives none for any y.
    if (p == nullptr) return;
    width = static_cast<std::uint32_t>(std::min<std::size_t>(w, row_bytes / 4));
    if (width == 0) return;
    // The last row needs its pixels but not its padding. With width 2, row_bytes 12 and 32 bytes,
    // (32 - 8) / 12 + 1 = 3 rows, the third ending exactly at byte 32.
    const std::size_t last_row = std::size_t{width} * 4;
    // Rows r with r × bytes_per_row + 4 × width <= byte_count.
    std::size_t whole = byte_count < last_row ? 0 : (byte_count - last_row) / std::max<std::size_t>(row_bytes, 1) + 1;
    rows = static_cast<std::uint32_t>(std::min<std::size_t>(whole, h));
  }

  // The row's first byte, or none past the readable rows.
  const std::uint8_t* row(std::uint32_t y) const {
    // Checks the row only; callers must still hold x below width.
    return y < rows ? pixels + std::size_t{y} * bytes_per_row : nullptr;
  }
};

// 5 gives 4, and 1 gives 0, which leads to an empty frame.
constexpr std::uint32_t even_floor(std::uint32_t n) { return n & ~std::uint32_t{1}; }

std::uint8_t luma(std::int32_t r, std::int32_t g, std::int32_t b) {
  // Fixed point with 16 fraction bits; the constant is 16.5 × 65536, the offset 16 plus a half for
  // rounding. Black gives 16 and white 235, so the result fits a byte.
  return static_cast<std::uint8_t>((11966 * r + 40254 * g + 4064 * b + 1081344) >> 16);
}

// Converts a readable W × H region (W and H even, or 0).
DecodedFrame convert(const BgraView& view, std::uint32_t w, std::uint32_t h, double time) {
  DecodedFrame frame;
  frame.time = time;
  frame.width = w;
  frame.height = h;
  frame.layout = PixelLayout::video_range_420;
  frame.matrix = 0;
  frame.primaries = 0;
  frame.transfer = 0;
  frame.planes.resize(2);
  Plane& y_plane = frame.planes[0];
  Plane& c_plane = frame.planes[1];
  y_plane.bytes_per_row = w;
  c_plane.bytes_per_row = w;
  y_plane.data.assign(std::size_t{w} * h, 0);
  // A chroma row has w / 2 pairs of two bytes, so it is as long as a luma row at half the count.
  c_plane.data.assign(std::size_t{w} * (h / 2), 0);
  static constexpr std::uint8_t kBlack[8] = {0, 0, 0, 255, 0, 0, 0, 255};
  for (std::uint32_t j = 0; j < h / 2; ++j) {
    const std::uint8_t* rows[2] = {view.row(2 * j), view.row(2 * j + 1)};
    std::uint8_t* luma_rows[2] = {y_plane.data.data() + std::size_t{2 * j} * w,
                                  y_plane.data.data() + std::size_t{2 * j + 1} * w};
    std::uint8_t* chroma = c_plane.data.data() + std::size_t{j} * w;
    for (std::uint32_t i = 0; i < w / 2; ++i) {
      std::int32_t sum_r = 0, sum_g = 0, sum_b = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (std::uint32_t dx = 0; dx < 2; ++dx) {
          const std::uint32_t x = 2 * i + dx;
          // Tested per pixel, so a block that lies partly outside the readable area mixes black
          // into its chroma.
          const std::uint8_t* p = rows[dy] != nullptr && x < view.width ? rows[dy] + std::size_t{x} * 4 : kBlack;
          const std::int32_t b = p[0], g = p[1], r = p[2];
          luma_rows[dy][x] = luma(r, g, b);
          sum_r += r;
          sum_g += g;
          sum_b += b;
        }
      }
      // The sums cover four pixels, so shifting by 18 instead of 16 also divides by four. The
      // constant is 128.5 × 262144, the midpoint plus a half. White gives 128, full blue 240 and
      // full yellow 16.
      chroma[2 * i] = static_cast<std::uint8_t>((28784 * sum_b - 6596 * sum_r - 22189 * sum_g + 33685504) >> 18);
      chroma[2 * i + 1] = static_cast<std::uint8_t>((28784 * sum_r - 26145 * sum_g - 2639 * sum_b + 33685504) >> 18);
    }
  }
  return frame;
}

// Pixel (x, y) of a view, black outside it.
const std::uint8_t* pixel_at(const BgraView& view, std::uint32_t x, std::uint32_t y) {
  // Static, so the pointer handed back outlives the call.
  static constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};
  const std::uint8_t* row = view.row(y);
  return row != nullptr && x < view.width ? row + std::size_t{x} * 4 : kBlack;
}

}  // namespace

DecodedFrame bgra_to_nv12(const std::uint8_t* pixels, std::size_t byte_count, std::size_t bytes_per_row,
                          std::uint32_t width, std::uint32_t height, std::uint32_t factor, double time) {
  // A factor of 0 counts as 1.
  const std::uint32_t f = std::max<std::uint32_t>(factor, 1);
  // Source columns left over at the right are dropped: 1366 at factor 2 is 683, then 682. Rows at
  // the bottom go the same way.
  const std::uint32_t w = even_floor(width / f);
  const std::uint32_t h = even_floor(height / f);
  const BgraView source(pixels, byte_count, bytes_per_row, width, height);
  // At full size the source is converted straight from the caller's bytes, with no copy in
  // between.
  if (f == 1) return convert(source, w, h, time);

  std::vector<std::uint8_t> reduced(std::size_t{w} * h * 4, 0);
  const std::uint32_t n = f * f;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t sums[3] = {0, 0, 0};
      for (std::uint32_t dy = 0; dy < f; ++dy)
        for (std::uint32_t dx = 0; dx < f; ++dx) {
          const std::uint8_t* p = pixel_at(source, f * x + dx, f * y + dy);
          for (int c = 0; c < 3; ++c) sums[c] += p[c];
        }
      std::uint8_t* out = reduced.data() + (std::size_t{y} * w + x) * 4;
      // Adding half of n rounds to the nearest: at factor 2 a sum of 10 gives (10 + 2) / 4 = 3.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((sums[c] + n / 2) / n);
      out[3] = 255;
    }
  }
  return convert(BgraView(reduced.data(), reduced.size(), std::size_t{w} * 4, w, h), w, h, time);
}

DecodedFrame bgra_into_nv12(const std::uint8_t* pixels, std::size_t byte_count, std::size_t bytes_per_row,
                            std::uint32_t src_width, std::uint32_t src_height, std::uint32_t dst_width,
                            std::uint32_t dst_height, double time) {
  const std::uint32_t w = even_floor(dst_width);
  const std::uint32_t h = even_floor(dst_height);
  // The smallest matching factor wins: 3840 × 2160 into 1920 × 1080 fails at 1 and matches at 2.
  // As both sides are compared after rounding to even, 1367 × 769 into 1366 × 768 loses an edge
  // row and column instead of being resampled.
  for (std::uint32_t f = 1; f <= 8; ++f)
    if (even_floor(src_width / f) == w && even_floor(src_height / f) == h)
      return bgra_to_nv12(pixels, byte_count, bytes_per_row, src_width, src_height, f, time);

  std::vector<std::uint8_t> canvas(std::size_t{w} * h * 4, 0);
  // Opaque black everywhere first; what the picture doesn't cover keeps it as margins.
  for (std::size_t i = 3; i < canvas.size(); i += 4) canvas[i] = 255;
  // An empty source leaves the canvas black, and the divisions below never see a zero side.
  if (src_width > 0 && src_height > 0 && w > 0 && h > 0) {
    // The smaller ratio keeps the proportions and fits both sides. 1000 × 1000 into 1920 × 1080
    // gives 1.08, so 1080 × 1080 with 420 black columns on the left.
    const double s = std::min(static_cast<double>(w) / src_width, static_cast<double>(h) / src_height);
    const auto fit = [](double scaled, std::uint32_t limit) {
      // A very thin picture keeps at least one pixel, and rounding can't push a side past the
      // canvas.
      return std::clamp<std::uint32_t>(round_half_away<std::uint32_t>(scaled), 1, limit);
    };
    const std::uint32_t fit_w = fit(s * src_width, w);
    const std::uint32_t fit_h = fit(s * src_height, h);
    // Output pixel i covers source pixels [first, last) of a side: at least one, whole areas when shrinking.
    const auto ranges = [](std::uint32_t fitted, std::uint32_t source) {
      std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(fitted);
      for (std::uint32_t i = 0; i < fitted; ++i) {
        // The start rounds down and the end up, so neighbours may share a pixel: 5 into 2 gives
        // [0, 3) and [2, 5). When enlarging, pixels repeat: 2 into 4 gives [0, 1) twice, then [1,
        // 2) twice. The products are 64-bit, as two large sides would overflow 32.
        const std::uint64_t first = std::uint64_t{i} * source / fitted;
        const std::uint64_t end = (std::uint64_t{i + 1} * source + fitted - 1) / fitted;
        spans[i] = {static_cast<std::uint32_t>(first),
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(std::max(end, first + 1), source))};
      }
      return spans;
    };
    const auto columns = ranges(fit_w, src_width);
    const auto rows = ranges(fit_h, src_height);
    // An odd remainder puts the extra column on the right, and likewise the extra row at the
    // bottom.
    const std::uint32_t left = (w - fit_w) / 2;
    const std::uint32_t top = (h - fit_h) / 2;
    const BgraView source(pixels, byte_count, bytes_per_row, src_width, src_height);
    for (std::uint32_t y = 0; y < fit_h; ++y) {
      const auto [y0, y1] = rows[y];
      for (std::uint32_t x = 0; x < fit_w; ++x) {
        const auto [x0, x1] = columns[x];
        std::uint64_t sums[3] = {0, 0, 0};
        for (std::uint32_t sy = y0; sy < y1; ++sy)
          for (std::uint32_t sx = x0; sx < x1; ++sx) {
            const std::uint8_t* p = pixel_at(source, sx, sy);
            for (int c = 0; c < 3; ++c) sums[c] += p[c];
          }
        // Never 0, because each span holds at least one pixel.
        const std::uint64_t n = std::uint64_t{x1 - x0} * (y1 - y0);
        std::uint8_t* out = canvas.data() + (std::size_t{top + y} * w + left + x) * 4;
        for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((sums[c] + n / 2) / n);
      }
    }
  }
  // Canvas rows have no padding, so the view can read all of them.
  return convert(BgraView(canvas.data(), canvas.size(), std::size_t{w} * 4, w, h), w, h, time);
}

}  // namespace corvelin::record::screen
