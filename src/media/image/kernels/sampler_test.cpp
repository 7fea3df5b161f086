#include "media/image/kernels/sampler.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/numeric/saturating.h"
#include "media/image/testing/kernel_test_support.h"

namespace corvelin::image {
namespace {

Points points(const std::vector<std::pair<float, float>>& at) {
  Points p{};
  for (std::size_t i = 0; i < at.size(); ++i) {
    p.x[i] = at[i].first;
    p.y[i] = at[i].second;
  }
  return p;
}

std::vector<Vec4> read(const Sampler& s, const std::vector<std::pair<float, float>>& at) {
  Pixels out;
  sample(s, points(at), static_cast<int>(at.size()), out);
  return lanes_of(out, static_cast<int>(at.size()));
}

SamplerStep step(StepKind kind, std::array<float, 4> r = {}, std::array<float, 6> map = {1, 0, 0, 1, 0, 0}) {
  return {map[0], map[1], map[2], map[3], map[4], map[5], kind, r[0], r[1], r[2], r[3]};
}

Sampler with_steps(Sampler s, std::initializer_list<SamplerStep> steps) {
  for (const SamplerStep& st : steps) s.desc.steps[s.desc.step_count++] = st;
  return s;
}

const Vec4 kOrange{0.8f, 0.4f, 0, 0.8f};

Sampler colour() { return {{SamplerKind::colour, false, 0, {}, kOrange, {}}, {}}; }

Sampler texture(const TestTexture& t, bool clear_edge, Placement at = {}) {
  return {{SamplerKind::texture, clear_edge, 0, {}, {}, at}, t.source()};
}

Vec4 scaled(const Vec4& v, float k) { return {v[0] * k, v[1] * k, v[2] * k, v[3] * k}; }
Vec4 mix(const Vec4& a, const Vec4& b, float t) {
  return {a[0] * (1 - t) + b[0] * t, a[1] * (1 - t) + b[1] * t, a[2] * (1 - t) + b[2] * t, a[3] * (1 - t) + b[3] * t};
}

TEST(Sampler, Coverage) {
  EXPECT_FLOAT_EQ(coverage(0.5f, 0.5f, 0, 0, 10, 10), 1);
  EXPECT_FLOAT_EQ(coverage(10.5f, 0.5f, 0, 0, 10.5f, 10), 0.5f);  // the rectangle ends half-way across
  EXPECT_FLOAT_EQ(coverage(10.5f, 10.5f, 0, 0, 10.5f, 10.25f), 0.125f);
  EXPECT_FLOAT_EQ(coverage(20.5f, 0.5f, 0, 0, 10, 10), 0);
  EXPECT_FLOAT_EQ(coverage(std::nanf(""), 0.5f, 0, 0, 10, 10), 0);
}

TEST(Sampler, Steps) {
  const TestTexture ramp = ramp_texture(8, 8);
  // A clear sampler reads nothing, whatever its steps.
  Sampler none = with_steps({}, {step(StepKind::map, {}, {2, 0, 0, 2, 1, 1})});
  EXPECT_EQ(read(none, {{0.5f, 0.5f}})[0], (Vec4{}));

  // A colour behind a crop: the colour times the pixel's share inside the crop.
  const Sampler cropped_colour = with_steps(colour(), {step(StepKind::crop, {0, 0, 10.5, 10})});
  const auto c = read(cropped_colour, {{5.5f, 5.5f}, {10.5f, 5.5f}, {11.5f, 5.5f}});
  EXPECT_EQ(c[0], kOrange);
  EXPECT_TRUE(near(c[1], scaled(kOrange, 0.5f)));
  EXPECT_EQ(c[2], (Vec4{}));

  // A map moves the point before the read.
  const Sampler shifted = with_steps(texture(ramp, true), {step(StepKind::map, {}, {1, 0, 0, 1, 2, 1})});
  EXPECT_EQ(read(shifted, {{0.5f, 0.5f}})[0], ramp.at(2, 1));

  // A clip weighs by the mapped point's coverage but reads at the point itself.
  const Sampler clipped = with_steps(texture(ramp, true), {step(StepKind::clip, {0, 0, 4, 8}, {1, 0, 0, 1, 3, 0})});
  const auto k = read(clipped, {{0.5f, 2.5f}, {1.5f, 2.5f}});
  EXPECT_EQ(k[0], ramp.at(0, 2));  // mapped to 3.5: inside
  EXPECT_EQ(k[1], (Vec4{}));       // mapped to 4.5: outside

  // A clamp keeps the point half a pixel inside its rectangle.
  const Sampler clamped = with_steps(texture(ramp, true), {step(StepKind::clamp, {2, 2, 3, 3})});
  const auto q = read(clamped, {{0.5f, 0.5f}, {7.5f, 3.5f}, {3.5f, 3.5f}});
  EXPECT_EQ(q[0], ramp.at(2, 2));
  EXPECT_EQ(q[1], ramp.at(4, 3));
  EXPECT_EQ(q[2], ramp.at(3, 3));

  // Once the coverage is zero the read is transparent, whatever the later steps do.
  const Sampler gone = with_steps(
      texture(ramp, false), {step(StepKind::crop, {100, 100, 1, 1}), step(StepKind::map, {}, {0, 0, 0, 0, 1, 1})});
  EXPECT_EQ(read(gone, {{0.5f, 0.5f}})[0], (Vec4{}));
}

TEST(Sampler, BilinearReads) {
  const TestTexture ramp = ramp_texture(4, 4);
  const Sampler clear_edge = texture(ramp, true);
  const Sampler repeat = texture(ramp, false);
  const auto at = [&](const Sampler& s, float x, float y) { return read(s, {{x, y}})[0]; };

  // On a texel centre, and where the fraction rounds to zero at 1/256: exactly one texel, even at the edge.
  EXPECT_EQ(at(clear_edge, 3.5f, 3.5f), ramp.at(3, 3));
  EXPECT_EQ(at(clear_edge, 3.501f, 3.5f), ramp.at(3, 3));
  // Fractions along one axis, along the other and along both, taken to 1/256.
  EXPECT_TRUE(near(at(repeat, 1.75f, 2.5f), mix(ramp.at(1, 2), ramp.at(2, 2), 0.25f)));
  EXPECT_TRUE(near(at(repeat, 1.5f, 2.6f), mix(ramp.at(1, 2), ramp.at(1, 3), 26.0f / 256)));
  EXPECT_TRUE(near(at(repeat, 1.75f, 2.75f),
                   mix(mix(ramp.at(1, 2), ramp.at(2, 2), 0.25f), mix(ramp.at(1, 3), ramp.at(2, 3), 0.25f), 0.25f)));
  // Outside the texture: transparent with a clear edge, the edge texel otherwise.
  EXPECT_EQ(at(clear_edge, -0.5f, 1.5f), (Vec4{}));
  EXPECT_EQ(at(repeat, -3.5f, 1.5f), ramp.at(0, 1));
  EXPECT_TRUE(near(at(clear_edge, 4.0f, 1.5f), scaled(ramp.at(3, 1), 0.5f)));
  // Nonsense points read something inside the texture or nothing, never outside it.
  EXPECT_EQ(at(repeat, -1e30f, 1e30f), ramp.at(0, 3));
  EXPECT_EQ(at(clear_edge, std::numeric_limits<float>::infinity(), 1.5f), (Vec4{}));

  // A halved level: two units per texel, placed at (−2, 0).
  const Sampler level = texture(ramp, false, {-2, 0, 2, 2});
  EXPECT_EQ(at(level, -1, 1), ramp.at(0, 0));
  EXPECT_EQ(at(level, 3, 5), ramp.at(2, 2));
}

// The bilinear read as its rule states it: the fractions taken to 1/256 with the library's floor and
// rounding, the scale always a division.
Vec4 reference_read(const TexelSource& t, const Placement& at, float x, float y, bool clear_edge) {
  const float ux = (x - at.origin_x) / at.units_x - 0.5f;
  const float uy = (y - at.origin_y) / at.units_y - 0.5f;
  const float bx = std::floor(ux);
  const float by = std::floor(uy);
  const auto fraction = [](float f) { return std::isfinite(f) ? std::nearbyint(f * 256.0f) / 256.0f : 0.0f; };
  const float fx = fraction(ux - bx);
  const float fy = fraction(uy - by);
  const std::int64_t cx = saturating_cast<std::int32_t>(bx);
  const std::int64_t cy = saturating_cast<std::int32_t>(by);
  const auto at_texel = [&](std::int64_t dx, std::int64_t dy) { return texel(t, cx + dx, cy + dy, clear_edge); };
  if (fx == 0 && fy == 0) return at_texel(0, 0);
  if (fy == 0) return mix(at_texel(0, 0), at_texel(1, 0), fx);
  if (fx == 0) return mix(at_texel(0, 0), at_texel(0, 1), fy);
  return mix(mix(at_texel(0, 0), at_texel(1, 0), fx), mix(at_texel(0, 1), at_texel(1, 1), fx), fy);
}

TEST(Sampler, BilinearReadsFollowTheirRuleEverywhere) {
  const TestTexture ramp = ramp_texture(7, 5, 0.37f);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> near_texture(-12, 12);
  std::uniform_real_distribution<float> far(-1e8f, 1e8f);
  const float specials[] = {
      std::nanf(""), std::numeric_limits<float>::infinity(), -4194304.5f, 4194303.75f, -0.0f, 0.49999997f, 2.5f};
  for (const Placement at : {Placement{0, 0, 1, 1}, Placement{-2.25f, 1.5f, 2, 4}, Placement{0.5f, 0, 3, 0.5f}}) {
    for (const bool clear_edge : {true, false}) {
      std::vector<std::pair<float, float>> points_at;
      for (int i = 0; i < kLanes; ++i) {
        const float x = i < 7 ? specials[i] : i % 5 == 0 ? far(rng) : near_texture(rng);
        points_at.emplace_back(x, i % 3 == 0 ? near_texture(rng) : specials[i % 7]);
      }
      const std::vector<Vec4> got = read(texture(ramp, clear_edge, at), points_at);
      for (std::size_t i = 0; i < points_at.size(); ++i) {
        const Vec4 want = reference_read(ramp.source(), at, points_at[i].first, points_at[i].second, clear_edge);
        ASSERT_EQ(got[i], want) << points_at[i].first << ", " << points_at[i].second;
      }
    }
  }
}

// Spans of points that miss the texture wholly, that graze its edges and that cross it, on every storage: each
// point reads what its rule gives, bit for bit (a span wholly outside a clear edge is read without a fetch).
TEST(Sampler, SpansAroundTheTextureReadByTheRule) {
  constexpr std::uint32_t kWidth = 9;
  constexpr std::uint32_t kHeight = 6;
  std::mt19937 rng(11);
  std::vector<float> f32(kWidth * kHeight * 4);
  std::vector<std::uint16_t> f16(f32.size());
  std::vector<std::uint8_t> bytes(f32.size());
  for (std::size_t i = 0; i < f32.size(); ++i) {
    f32[i] = std::uniform_real_distribution<float>(-2, 2)(rng);
    f16[i] = half_bits(f32[i]);
    bytes[i] = static_cast<std::uint8_t>(rng());
  }
  const TexelSource sources[] = {{f32.data(), kWidth, kHeight, TexelStorage::f32, nullptr},
                                 {f16.data(), kWidth, kHeight, TexelStorage::f16, nullptr},
                                 {bytes.data(), kWidth, kHeight, TexelStorage::rgba8, nullptr},
                                 {bytes.data(), kWidth, kHeight, TexelStorage::bgra8, nullptr},
                                 {bytes.data(), kWidth, kHeight, TexelStorage::r8, nullptr},
                                 {bytes.data(), kWidth, kHeight, TexelStorage::rg8, nullptr}};
  // On the grid, scaled up and down, by a power of two, mirrored, and off by fractions that round to zero or not.
  const Placement placements[] = {{0, 0, 1, 1},         {-3, 2, 1, 1},          {0.25f, -0.5f, 1.5f, 1.5f},
                                  {-2.25f, 1.5f, 2, 4}, {0.5f, 0, 3, 0.5f},     {1.001f, 0.999f, 0.6667f, 0.75f},
                                  {9, 6, -1, -1},       {-1e7f, 3e7f, 1, 1e-7f}};
  // Where each span starts, in texels of the texture, and how it steps: along a row below, inside and above
  // the texture, ending or starting just past a side, and on a slant through a corner.
  struct Span {
    float x, y, dx, dy;
  };
  const Span spans[] = {{-70, -3.5f, 1, 0},     {-70, -1.5f, 1, 0},      {-70, -0.75f, 1, 0}, {-70, -0.25f, 1, 0},
                        {-70, 2.5f, 1, 0},      {-70, 6.4f, 1, 0},       {-70, 6.5f, 1, 0},   {-70, 1e9f, 1, 0},
                        {-63.5f, 2, 1, 0},      {-63.25f, 2, 1, 0},      {8.75f, 2, 1, 0},    {9.5f, 2, 1, 0},
                        {-30, -40, 0.5f, 0.5f}, {-30, -20, 0.5f, 0.25f}, {3, -1e30f, 0, 1},   {-70, -1.25f, 2, 0.01f}};
  const float specials[] = {std::nanf(""), std::numeric_limits<float>::infinity(), -4194304.5f, 1e30f};
  for (const TexelSource& source : sources) {
    for (const Placement& at : placements) {
      for (const bool clear_edge : {true, false}) {
        const Sampler s = {{SamplerKind::texture, clear_edge, 0, {}, {}, at}, source};
        for (const Span& span : spans) {
          for (const int n : {kLanes, 2}) {
            for (const bool special : {false, true}) {
              // The span in the placement's units, one lane swapped for a special coordinate.
              Points p{};
              for (int i = 0; i < n; ++i) {
                p.x[i] = at.origin_x + (span.x + span.dx * static_cast<float>(i)) * at.units_x;
                p.y[i] = at.origin_y + (span.y + span.dy * static_cast<float>(i)) * at.units_y;
              }
              if (special) p.x[n - 1] = specials[static_cast<std::size_t>(&span - spans) % 4];
              Pixels got;
              sample(s, p, n, got);
              for (int i = 0; i < n; ++i) {
                const Vec4 want = reference_read(source, at, p.x[i], p.y[i], clear_edge);
                const Vec4 lane_got = lane(got, i);
                ASSERT_EQ(std::memcmp(&lane_got, &want, sizeof want), 0)
                    << "storage " << static_cast<int>(source.storage) << " at " << p.x[i] << ", " << p.y[i]
                    << " placed " << at.origin_x << ", " << at.origin_y << ", " << at.units_x << ", " << at.units_y
                    << " clear edge " << clear_edge;
              }
            }
          }
        }
      }
    }
  }
}

// Texels where skipping a zero weight matters: −0 (which 0 × w + −0 would turn into +0), infinities and NaN
// (which a zero weight would spread), beside ordinary values.
std::vector<float> awkward_texels(std::size_t count, std::mt19937& rng) {
  const float odd[] = {-0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       std::nanf("")};
  std::vector<float> v(count);
  for (std::size_t i = 0; i < count; ++i) {
    v[i] = i % 11 == 3 ? odd[(i / 11) % 4] : std::uniform_real_distribution<float>(-2, 2)(rng);
  }
  return v;
}

bool same_bits(const Pixels& a, const Pixels& b, int n) {
  for (int ch = 0; ch < 4; ++ch) {
    if (std::memcmp(a.c[ch], b.c[ch], sizeof(float) * static_cast<std::size_t>(n)) != 0) return false;
  }
  return true;
}

// Rows of points read a texture row at a time give the bits of reading each point on its own: textures one
// texel wide, odd and even, magnified by 1.5 and 3, shrunk, mirrored and by powers of two, rows starting
// inside, across either side and far away, on texel centres (zero fractions) and between them.
TEST(Sampler, RowReadsEqualPointReads) {
  std::mt19937 rng(23);
  struct Size {
    std::uint32_t width, height;
  };
  for (const Size size : {Size{1, 1}, Size{7, 5}, Size{40, 3}, Size{128, 72}}) {
    const std::vector<float> f32 = awkward_texels(std::size_t{size.width} * size.height * 4, rng);
    std::vector<std::uint16_t> f16(f32.size());
    std::vector<std::uint8_t> bytes(f32.size());
    for (std::size_t i = 0; i < f32.size(); ++i) {
      f16[i] = half_bits(f32[i]);
      bytes[i] = static_cast<std::uint8_t>(rng());
    }
    const TexelSource sources[] = {{f32.data(), size.width, size.height, TexelStorage::f32, nullptr},
                                   {f16.data(), size.width, size.height, TexelStorage::f16, nullptr},
                                   {bytes.data(), size.width, size.height, TexelStorage::bgra8, nullptr},
                                   {bytes.data(), size.width, size.height, TexelStorage::rg8, nullptr}};
    const Placement placements[] = {{0, 0, 1, 1},         {0, 0, 1.5f, 1.5f},
                                    {-2.25f, 1.5f, 3, 3}, {0.5f, 0, 0.6667f, 0.75f},
                                    {5, 4, -1.5f, -1},    {-8, 0, 2, 4}};
    const float starts[] = {0.5f, 0.25f, -20.5f, 3.75f, -1e6f};
    for (const TexelSource& source : sources) {
      for (const Placement& at : placements) {
        for (const bool clear_edge : {true, false}) {
          for (const float start : starts) {
            for (int row = -2; row < static_cast<int>(size.height) * 3 + 2; ++row) {
              for (const int n : {kLanes, 3}) {
                Points p;
                row_points(start, at.origin_y, 0, static_cast<std::uint32_t>(row + 2), n, p);
                for (int i = 0; i < n; ++i) p.y[i] -= 2;
                Pixels by_row, by_point;
                tex_read(source, at, p.x, p.y, n, clear_edge, by_row);
                tex_read_pointwise(source, at, p.x, p.y, n, clear_edge, by_point);
                ASSERT_TRUE(same_bits(by_row, by_point, n))
                    << size.width << "x" << size.height << " storage " << static_cast<int>(source.storage) << " placed "
                    << at.origin_x << ", " << at.origin_y << ", " << at.units_x << ", " << at.units_y << " from "
                    << start << " row " << row << " clear edge " << clear_edge;
              }
            }
          }
        }
      }
    }
  }
}

// A row that misses a clear-edged texture is told from its ends, through maps, shears, mirrors, crops and
// clips; each row reads what its points read one by one: above, below, left, right, across, and jumping
// over a texture narrower than the step between lanes.
TEST(Sampler, RowsPastATextureReadLikeTheirPoints) {
  std::mt19937 rng(31);
  const std::vector<float> values = awkward_texels(6 * 4 * 4, rng);
  const TexelSource source{values.data(), 6, 4, TexelStorage::f32, nullptr};
  const std::vector<std::vector<SamplerStep>> chains = {
      {step(StepKind::map, {}, {1, 0, 0, 1, -30, -2})},
      {step(StepKind::map, {}, {0.6667f, 0, 0, 0.6667f, 0, 0})},
      {step(StepKind::map, {}, {-1, 0, 0.5f, 1, 40, -3})},  // mirrored and sheared
      {step(StepKind::map, {}, {0.05f, 0, 0, 1, -1, -1})},  // the lanes step over the texture
      {step(StepKind::crop, {-5, -5, 20, 20}, {1, 0, 0, 1, -25, 0}), step(StepKind::clip, {0, 0, 8, 8})},
      {step(StepKind::map, {}, {1, 0.01f, 0, 1, -30, 0})},  // y changes along the row
      {step(StepKind::clamp, {0, 0, 6, 4}), step(StepKind::map, {}, {1, 0, 0, 1, -2, 0})}};
  for (const auto& chain : chains) {
    for (const bool clear_edge : {true, false}) {
      Sampler s{{SamplerKind::texture, clear_edge, 0, {}, {}, {0, 0, 1, 1}}, source};
      for (const SamplerStep& st : chain) s.desc.steps[s.desc.step_count++] = st;
      for (const float origin_x : {-40.0f, 0.0f, 50.25f}) {
        for (std::uint32_t y = 0; y < 12; ++y) {
          for (const std::uint32_t x0 : {0u, 64u}) {
            Pixels row, points_read;
            sample_row(s, origin_x, -4, x0, y, kLanes, row);
            Points p;
            row_points(origin_x, -4, x0, y, kLanes, p);
            sample(s, p, kLanes, points_read);
            ASSERT_TRUE(same_bits(row, points_read, kLanes))
                << "chain " << (&chain - chains.data()) << " origin " << origin_x << " row " << y << " from " << x0;
          }
        }
      }
    }
  }
}

// A stamped texture's rows weighed across are kept for later reads of the same draw and used only where they
// are what a fresh read gives: magnified, shrunk and mirrored reads of many rows and spans equal point reads,
// reads under another placement or of another texture in the same draw take nothing of each other's, and new
// texels at the same address under a new stamp are read afresh.
TEST(Sampler, KeptRowsServeOnlyTheirOwnDraw) {
  std::mt19937 rng(41);
  std::vector<float> first = awkward_texels(50 * 30 * 4, rng);
  std::vector<float> second = awkward_texels(first.size(), rng);
  std::vector<float> texels = first;
  const Placement placements[] = {{0, 0, 1.5f, 1.5f}, {3, -2, 0.75f, 1.25f}, {90, 50, -1.5f, -1.5f}};
  const auto read_row = [&](std::uint64_t stamp, const Placement& at, bool clear_edge, std::uint32_t y) {
    const TexelSource kept{texels.data(), 50, 30, TexelStorage::f32, nullptr, stamp};
    const TexelSource fresh{texels.data(), 50, 30, TexelStorage::f32, nullptr, 0};
    for (std::uint32_t x0 = 0; x0 < 80; x0 += 16) {
      Points p;
      row_points(-4, -3, x0, y, 16, p);
      Pixels by_row, by_point;
      tex_read(kept, at, p.x, p.y, 16, clear_edge, by_row);
      tex_read_pointwise(fresh, at, p.x, p.y, 16, clear_edge, by_point);
      if (!same_bits(by_row, by_point, 16)) return false;
    }
    return true;
  };
  const auto check = [&](std::uint64_t stamp, const char* what) {
    for (const Placement& at : placements) {
      for (const bool clear_edge : {true, false}) {
        for (std::uint32_t y = 0; y < 48; ++y) {
          ASSERT_TRUE(read_row(stamp, at, clear_edge, y))
              << what << " placed " << at.origin_x << ", " << at.units_x << " row " << y;
        }
      }
    }
  };
  check(7, "first draw");
  check(7, "first draw again");
  const float* address = texels.data();
  texels = second;
  ASSERT_EQ(texels.data(), address);  // new texels where the old ones were
  // The rows read last first, while the first draw's are still kept.
  EXPECT_TRUE(read_row(8, placements[2], false, 47));
  EXPECT_TRUE(read_row(8, placements[2], false, 46));
  check(8, "second draw");
}

TEST(Sampler, RowsOnTheGridReadLikeAnyPoint) {
  const TestTexture ramp = ramp_texture(80, 3);
  for (const bool clear_edge : {true, false}) {
    for (const Placement at : {Placement{-5, 1, 1, 1}, Placement{0.5f, 0, 1, 1}, Placement{0, 0, 2, 1}}) {
      const Sampler s = texture(ramp, clear_edge, at);
      for (const float origin_x : {-12.0f, 3.0f, 2.25f}) {
        Pixels row, points_read;
        sample_row(s, origin_x, -1, 10, 2, kLanes, row);
        Points p;
        row_points(origin_x, -1, 10, 2, kLanes, p);
        sample(s, p, kLanes, points_read);
        EXPECT_EQ(lanes_of(row, kLanes), lanes_of(points_read, kLanes)) << at.origin_x << " " << origin_x;
      }
    }
  }
}

// A layer moved by whole pixels is read on the texture's grid from the moved origin: rows through one or two
// such moves (into the texture, across either edge, past it, undoing the placement's offset) give the bits of
// their points read one by one, and a move by part of a pixel or with a scale still reads between texels.
TEST(Sampler, RowsMovedByWholePixelsReadLikeTheirPoints) {
  std::mt19937 rng(53);
  const std::vector<float> values = awkward_texels(20 * 6 * 4, rng);
  const TexelSource source{values.data(), 20, 6, TexelStorage::f32, nullptr};
  const std::vector<std::vector<SamplerStep>> chains = {
      {step(StepKind::map, {}, {1, 0, 0, 1, -3, 2})},
      {step(StepKind::map, {}, {1, 0, -0.0f, 1, 12, -1})},
      {step(StepKind::map, {}, {1, 0, 0, 1, -8, 0}), step(StepKind::map, {}, {1, 0, 0, 1, 5, -3})},
      {step(StepKind::map, {}, {1, 0, 0, 1, 0, 1.944f})},  // part of a pixel
      {step(StepKind::map, {}, {2, 0, 0, 1, -3, 0})}};     // scaled
  for (const auto& chain : chains) {
    for (const bool clear_edge : {true, false}) {
      for (const Placement at : {Placement{0, 0, 1, 1}, Placement{-7, 2, 1, 1}, Placement{0.5f, 0, 1, 1}}) {
        Sampler s{{SamplerKind::texture, clear_edge, 0, {}, {}, at}, source};
        for (const SamplerStep& st : chain) s.desc.steps[s.desc.step_count++] = st;
        for (const float origin_x : {-20.0f, -4.0f, 0.0f, 9.0f, 0.5f}) {
          for (std::uint32_t y = 0; y < 10; ++y) {
            for (const int n : {kLanes, 5}) {
              Pixels row, points_read;
              sample_row(s, origin_x, -2, 3, y, n, row);
              Points p;
              row_points(origin_x, -2, 3, y, n, p);
              sample(s, p, n, points_read);
              ASSERT_TRUE(same_bits(row, points_read, n))
                  << "chain " << (&chain - chains.data()) << " placed " << at.origin_x << " origin " << origin_x
                  << " row " << y << " lanes " << n << " clear edge " << clear_edge;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvelin::image
