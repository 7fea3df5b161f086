#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/frame.h"
#include "media/image/kernels/plane_scale.h"
#include "media/image/testing/frame_test_support.h"

namespace corvelin::image {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

// A camera picture with detail: blocks, one-texel lines and a fine grating over a luma ramp; chroma in coloured
// bands with hard edges and ramps, so that a chroma plane placed half a texel off shows.
DecodedFrame detailed_frame(PixelLayout layout, std::uint8_t matrix) {
  DecodedFrame f = nv12_frame(kWidth, kHeight);
  f.layout = layout;
  f.matrix = matrix;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      int v = 30 + static_cast<int>(x * 170 / kWidth);
      if (((x / 40) + (y / 40)) % 2 == 0) v += 25;
      if (x % 97 == 0 || y % 89 == 0) v = 235;
      if (x > 900 && y < 300) v = (x + y) % 3 == 0 ? 220 : 40;  // fine, aliasing detail
      const double r = std::hypot(x - 400.0, y - 500.0);
      if (r < 150) v = 128 + static_cast<int>(90 * std::cos(r * r / 400));  // a zone plate
      f.planes[0].data[y * f.planes[0].bytes_per_row + x] = static_cast<std::uint8_t>(std::clamp(v, 16, 235));
    }
  }
  for (std::uint32_t y = 0; y < kHeight / 2; ++y) {
    for (std::uint32_t x = 0; x < kWidth / 2; ++x) {
      int cb = 128 + static_cast<int>((x % 160) * 90 / 160) - 45;
      int cr = ((x / 23) + (y / 17)) % 2 == 0 ? 200 : 60;
      if (y > 250) cr = 128 + static_cast<int>(y) - 300;
      std::uint8_t* at = f.planes[1].data.data() + y * f.planes[1].bytes_per_row + 2 * x;
      at[0] = static_cast<std::uint8_t>(std::clamp(cb, 16, 240));
      at[1] = static_cast<std::uint8_t>(std::clamp(cr, 16, 240));
    }
  }
  return f;
}

// The picture in RGB at full size, each texel converted with its chroma read bilinearly between the four
// nearest chroma texels (chroma centred between its two luma texels each way), rows top first.
std::vector<double> full_rgb(const DecodedFrame& f, double kr, double kb) {
  const bool full = f.layout == PixelLayout::full_range_420;
  const std::uint32_t cw = kWidth / 2;
  const std::uint32_t ch = kHeight / 2;
  const auto chroma = [&](std::int64_t x, std::int64_t y, int k) {
    x = std::clamp<std::int64_t>(x, 0, cw - 1);
    y = std::clamp<std::int64_t>(y, 0, ch - 1);
    return static_cast<double>(f.planes[1].data[static_cast<std::size_t>(y) * f.planes[1].bytes_per_row + 2 * x + k]);
  };
  std::vector<double> rgb(std::size_t{kWidth} * kHeight * 3);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const double u = (x + 0.5) / 2 - 0.5;
      const double v = (y + 0.5) / 2 - 0.5;
      const auto x0 = static_cast<std::int64_t>(std::floor(u));
      const auto y0 = static_cast<std::int64_t>(std::floor(v));
      const double fx = u - x0;
      const double fy = v - y0;
      double c[2];
      for (int k = 0; k < 2; ++k) {
        const double top = chroma(x0, y0, k) * (1 - fx) + chroma(x0 + 1, y0, k) * fx;
        const double bottom = chroma(x0, y0 + 1, k) * (1 - fx) + chroma(x0 + 1, y0 + 1, k) * fx;
        c[k] = top * (1 - fy) + bottom * fy;
      }
      const double luma = f.planes[0].data[y * f.planes[0].bytes_per_row + x];
      const double yp = full ? luma / 255 : (luma - 16) / 219;
      const double pb = (c[0] - 128) / (full ? 254 : 224);
      const double pr = (c[1] - 128) / (full ? 254 : 224);
      const double r = yp + 2 * (1 - kr) * pr;
      const double b = yp + 2 * (1 - kb) * pb;
      double* out = rgb.data() + (std::size_t{y} * kWidth + x) * 3;
      out[0] = r;
      out[1] = (yp - kr * r - kb * b) / (1 - kr - kb);
      out[2] = b;
    }
  }
  return rgb;
}

// The float reference of the picture under the transform over d (rows bottom first, RGB): each output pixel the
// mean of 6 × 6 points spread over it of the full-size picture read bilinearly, its edge texels held.
std::vector<double> reference(const std::vector<double>& rgb, const Affine& t, const Rect& d) {
  constexpr int kPoints = 6;
  const auto w = static_cast<std::uint32_t>(d.width);
  const auto h = static_cast<std::uint32_t>(d.height);
  std::vector<double> out(std::size_t{w} * h * 3);
  const auto texel = [&](std::int64_t x, std::int64_t y) {
    x = std::clamp<std::int64_t>(x, 0, kWidth - 1);
    y = std::clamp<std::int64_t>(y, 0, kHeight - 1);
    return rgb.data() + (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
  };
  for (std::uint32_t k = 0; k < h; ++k) {
    for (std::uint32_t i = 0; i < w; ++i) {
      double sum[3] = {0, 0, 0};
      for (int sy = 0; sy < kPoints; ++sy) {
        for (int sx = 0; sx < kPoints; ++sx) {
          const double px = d.x + i + (sx + 0.5) / kPoints;
          const double py = d.y + k + (sy + 0.5) / kPoints;
          // Source coordinates, rows top first, texel centres at whole numbers.
          const double u = (px - t.tx) / t.a - 0.5;
          const double v = kHeight - (py - t.ty) / t.d - 0.5;
          const auto x0 = static_cast<std::int64_t>(std::floor(u));
          const auto y0 = static_cast<std::int64_t>(std::floor(v));
          const double fx = u - x0;
          const double fy = v - y0;
          for (int c = 0; c < 3; ++c) {
            const double top = texel(x0, y0)[c] * (1 - fx) + texel(x0 + 1, y0)[c] * fx;
            const double bottom = texel(x0, y0 + 1)[c] * (1 - fx) + texel(x0 + 1, y0 + 1)[c] * fx;
            sum[c] += top * (1 - fy) + bottom * fy;
          }
        }
      }
      for (int c = 0; c < 3; ++c) out[(std::size_t{k} * w + i) * 3 + c] = sum[c] / (kPoints * kPoints);
    }
  }
  return out;
}

// PSNR in dB of drawn RGB against the reference, over the pixels whose whole box lies inside `inside`.
double psnr(const std::vector<Vec4>& drawn, const std::vector<double>& ref, const Rect& d, const Rect& inside) {
  const auto w = static_cast<std::uint32_t>(d.width);
  const auto h = static_cast<std::uint32_t>(d.height);
  double error = 0;
  std::size_t count = 0;
  for (std::uint32_t k = 0; k < h; ++k) {
    for (std::uint32_t i = 0; i < w; ++i) {
      const double x = d.x + i;
      const double y = d.y + k;
      if (x < inside.x || y < inside.y || x + 1 > inside.x + inside.width || y + 1 > inside.y + inside.height) continue;
      const std::size_t at = std::size_t{k} * w + i;
      for (int c = 0; c < 3; ++c) {
        const double e = drawn[at][static_cast<std::size_t>(c)] - ref[at * 3 + static_cast<std::size_t>(c)];
        error += e * e;
      }
      count += 3;
    }
  }
  return count == 0 ? 0 : 10 * std::log10(count / error);
}

// Where the 1280 × 720 camera picture lands, y up, mirrored or not.
struct Bubble {
  const char* name;
  Rect box;
  bool mirrored;

  Affine transform() const {
    const double sx = box.width / kWidth;
    const double sy = box.height / kHeight;
    return mirrored ? Affine{-sx, 0, 0, sy, box.x + box.width, box.y} : Affine{sx, 0, 0, sy, box.x, box.y};
  }
};

// The camera shrunk into a bubble, as the look draws it: the two-plane picture scaled once in 8 bits straight to
// the bubble's pixels against the same picture taken through the float graph (converted at full size, halved
// and sampled bilinearly), both against the float reference; the 8-bit picture may fall at most 0.1 dB short.
TEST(ScaledSource, ABubbleScaledIn8BitsStaysWithinTheFloatPathsPsnr) {
  const Bubble bubbles[] = {
      {"small", {100.25, 50.6, 64, 36}, false},
      {"odd sizes", {333.7, 211.3, 151.3, 87.9}, false},
      {"the default bubble on a 1080p canvas", {1386.3, 72.9, 460.8, 259.2}, false},
      {"the smallest bubble on a 1080p canvas", {1693.9, 72.9, 153.6, 86.4}, false},
      {"the default bubble on a 720p canvas", {924.2, 48.6, 307.2, 172.8}, false},
      {"mirrored", {1386.3, 72.9, 460.8, 259.2}, true},
      {"squeezed", {10.5, 20.25, 500, 180}, false},
      {"exactly halved", {0, 0, 640, 360}, false},
      {"larger than half the source", {40.4, 30.7, 800.5, 450.3}, false},
  };
  const struct {
    const char* name;
    PixelLayout layout;
    std::uint8_t matrix;
    double kr, kb;
  } encodings[] = {
      {"BT.709 video range", PixelLayout::video_range_420, 0, 0.2126, 0.0722},
      {"BT.601 full range", PixelLayout::full_range_420, 1, 0.299, 0.114},
  };
  const auto context = test_context();
  for (const auto& e : encodings) {
    SCOPED_TRACE(e.name);
    const DecodedFrame frame = detailed_frame(e.layout, e.matrix);
    const std::vector<double> rgb = full_rgb(frame, e.kr, e.kb);
    const Image planes = decoded_source(frame);
    // Today's float path: the engine's own full-size conversion as a float picture, shrunk in the float graph.
    const std::vector<Vec4> converted = draw(context, planes, {0, 0, kWidth, kHeight});
    const Image floats = float_source(kWidth, kHeight, [&](std::uint32_t x, std::uint32_t y) {
      return converted[std::size_t{kHeight - 1 - y} * kWidth + x];
    });
    for (const auto& b : bubbles) {
      SCOPED_TRACE(b.name);
      const Affine t = b.transform();
      const Rect d = integral(b.box);
      {
        // The 8-bit path is the one taken: the picture comes in at the bubble's size, with no pass converting or
        // halving it at the source's.
        Compiling compiling(context);
        compiling.frame.view(planes.transform(t), d);
        EXPECT_TRUE(compiling.frame.passes().empty());
      }
      const std::vector<double> ref = reference(rgb, t, d);
      const std::vector<Vec4> drawn = draw(context, planes.transform(t), d);
      // The pixels the bubble covers in part weigh by their share of it, so its edges neither grow nor fade.
      const auto share = [](double lo, double from, double to) {
        return std::clamp(std::min(lo + 1, to) - std::max(lo, from), 0.0, 1.0);
      };
      const auto w = static_cast<std::uint32_t>(d.width);
      for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(d.height); ++k) {
        for (std::uint32_t i = 0; i < w; ++i) {
          const double covered =
              share(d.x + i, b.box.x, b.box.x + b.box.width) * share(d.y + k, b.box.y, b.box.y + b.box.height);
          ASSERT_NEAR(drawn[std::size_t{k} * w + i][3], covered, 1e-3) << i << ", " << k;
        }
      }
      const double eight_bit = psnr(drawn, ref, d, b.box);
      const double float_path = psnr(draw(context, floats.transform(t), d), ref, d, b.box);
      EXPECT_GT(float_path, 20);
      EXPECT_GE(eight_bit, float_path - 0.1) << "8-bit " << eight_bit << " dB, float " << float_path << " dB";
      std::cerr << e.name << ", " << b.name << ": 8-bit " << eight_bit << " dB, float " << float_path << " dB\n";
    }
  }
}

// The bubble kept at 16 bits and converted where the draw reads it gives the float texels it replaced bit for bit,
// read on the texture's grid and between its texels, edges partly covered included.
TEST(ScaledSource, TheBubbleKeptAt16BitsReadsAsItsFloatTexels) {
  const Bubble bubbles[] = {
      {"odd sizes", {333.7, 211.3, 151.3, 87.9}, false},
      {"the default bubble on a 1080p canvas", {1386.3, 72.9, 460.8, 259.2}, false},
      {"mirrored", {1386.3, 72.9, 460.8, 259.2}, true},
      {"exactly halved", {0, 0, 640, 360}, false},
      {"a thin strip", {20.5, 40.25, 300.5, 12.7}, false},
  };
  const auto context_of = [](bool lends) {
    auto backend = std::make_unique<TestBackend>();
    backend->lends_storage = lends;
    TestBackend* raw = backend.get();
    return std::pair{test_context(std::move(backend)), raw};
  };
  const auto [sixteen, sixteen_backend] = context_of(true);
  const auto [floats, floats_backend] = context_of(false);
  for (const PixelLayout layout : {PixelLayout::video_range_420, PixelLayout::full_range_420}) {
    const Image planes = decoded_source(detailed_frame(layout, 0));
    for (const auto& b : bubbles) {
      SCOPED_TRACE(b.name);
      const Affine t = b.transform();
      const Rect d = integral(b.box);
      for (const Rect& r : {d, Rect{d.x + 0.5, d.y + 0.25, d.width, d.height}}) {
        const int writes = floats_backend->writes;
        const std::vector<Vec4> kept = draw(sixteen, planes.transform(t), r);
        const std::vector<Vec4> converted = draw(floats, planes.transform(t), r);
        EXPECT_GT(floats_backend->writes, writes);
        ASSERT_EQ(kept.size(), converted.size());
        EXPECT_EQ(std::memcmp(kept.data(), converted.data(), kept.size() * sizeof(Vec4)), 0) << r.x << ", " << r.y;
      }
    }
  }
  // Filled in place: nothing was written into a texture.
  EXPECT_EQ(sixteen_backend->writes, 0);
  EXPECT_GT(sixteen_backend->made[TextureFormat::ycbcr16], 0);
}

// The plane scaler keeps a flat plane flat up to its edges, and gives a linear ramp's value at each output
// texel's centre mapped back (a mean of a straight line over a footprint is its middle), so a phase or a mirror
// taken wrongly shows; channels interleaved stay apart.
TEST(ScaledSource, ThePlaneScalerKeepsFlatPlanesAndRampsAtTheirPhase) {
  constexpr std::uint32_t kW = 60;
  constexpr std::uint32_t kH = 40;
  std::vector<std::uint8_t> flat(kW * kH * 2, 201);
  std::vector<std::uint8_t> ramps(kW * kH * 2);
  for (std::uint32_t y = 0; y < kH; ++y) {
    for (std::uint32_t x = 0; x < kW; ++x) {
      ramps[(y * kW + x) * 2] = static_cast<std::uint8_t>(10 + 4 * x);       // across
      ramps[(y * kW + x) * 2 + 1] = static_cast<std::uint8_t>(200 - 5 * y);  // down
    }
  }
  const struct {
    const char* name;
    AxisMap x, y;
  } maps[] = {
      {"shrunk 3:1", {3, 0}, {3, 0}},
      {"shrunk by 2.78, off phase", {2.78, 1.17}, {2.78, 0.4}},
      {"mirrored", {-2.5, 57.3}, {1.3, 3.2}},
      {"far past the edges", {5, -40}, {1.5, 30}},
      {"past any plane", {1e300, 1e300}, {-3, 1e18}},
  };
  constexpr std::uint32_t kOutW = 15;
  constexpr std::uint32_t kOutH = 9;
  for (const auto& m : maps) {
    SCOPED_TRACE(m.name);
    std::vector<std::uint16_t> out(kOutW * kOutH * 2, 0);
    scale_plane({flat.data(), kW * 2, kW, kH}, {out.data(), kOutW * 2, kOutW, kOutH}, 2, m.x, m.y);
    for (const std::uint16_t v : out) EXPECT_EQ(v, 201 * 256);
    scale_plane({ramps.data(), kW * 2, kW, kH}, {out.data(), kOutW * 2, kOutW, kOutH}, 2, m.x, m.y);
    for (std::uint32_t k = 0; k < kOutH; ++k) {
      for (std::uint32_t i = 0; i < kOutW; ++i) {
        // Source coordinates of the centre, texel centres at whole numbers; the edges bend a ramp.
        const double u = (i + 0.5) * m.x.step + m.x.offset - 0.5;
        const double v = (k + 0.5) * m.y.step + m.y.offset - 0.5;
        const double reach_x = std::fabs(m.x.step) / 2 + 1;
        const double reach_y = std::fabs(m.y.step) / 2 + 1;
        if (u - reach_x >= 0 && u + reach_x <= kW - 1) {
          EXPECT_NEAR(out[(k * kOutW + i) * 2] / 256.0, 10 + 4 * u, 0.01) << i << ", " << k;
        }
        if (v - reach_y >= 0 && v + reach_y <= kH - 1) {
          EXPECT_NEAR(out[(k * kOutW + i) * 2 + 1] / 256.0, 200 - 5 * v, 0.01) << i << ", " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvelin::image
