/*
 * Draws through the backend's public interface and compares the texels read back with values
 * worked out in the test or reached by a second route. The usual path is to make and fill
 * textures, describe a Draw by its program, target, parameters and inputs, call run, and read the
 * target. Small helpers turn a function of x and y into a float texture and a half-float target
 * back into floats. Expected colours for half-float targets pass through half_store, so the
 * comparisons can be exact instead of allowing a tolerance. The remaining tests cover failures:
 * draws that cannot run leave recorded errors, while upload data of the wrong size ends the
 * process.
 */
#include "media/image/cpu/cpu_backend.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/kernels/half_float.h"
#include "media/image/kernels/op.h"

namespace corvelin::image {
namespace {

// Texture data is handed over as bytes, so the floats are copied bit for bit, four bytes each in
// the machine's own order.
std::vector<std::uint8_t> bytes_of_floats(const std::vector<float>& values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// A float texture whose texel (x, y) is f(x, y).
template <class F>
std::shared_ptr<Texture> float_texture(Backend& b, std::uint32_t w, std::uint32_t h, F f) {
  // Values go in row by row from y = 0, four floats to a texel, so a row is w × 16 bytes with no
  // gap before the next.
  std::vector<float> values;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const Vec4 v = f(x, y);
      values.insert(values.end(), v.begin(), v.end());
    }
  }
  auto t = b.make_texture(w, h, TextureFormat::rgba32f);
  b.write(*t, bytes_of_floats(values), std::size_t{w} * 16);
  return t;
}

// A half-float texture read back as floats.
std::vector<Vec4> texels(Backend& b, const Texture& t) {
  // The loop below steps 8 bytes at a time, four 16-bit channels, so the texture must be rgba16f.
  // Texel (x, y) ends up at index y × width + x.
  std::vector<std::uint8_t> bytes(std::size_t{t.width()} * t.height() * data_texel_bytes(t.format()));
  b.read(t, bytes);
  std::vector<Vec4> out;
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    Vec4 v;
    for (std::size_t c = 0; c < 4; ++c) {
      std::uint16_t h = 0;
      std::memcpy(&h, bytes.data() + i + 2 * c, 2);
      v[c] = from_half_bits(h);
    }
    out.push_back(v);
  }
  return out;
}

DrawInput input(std::shared_ptr<Texture> t) {
  DrawInput in;
  in.sampler.kind = SamplerKind::texture;
  // Positions outside the texture read as transparent, which the offset draw in the first test
  // relies on for its leftmost columns.
  in.sampler.clear_edge = true;
  in.texture = std::move(t);
  return in;
}

TEST(CpuBackend, DrawsAnOpOverEveryTexel) {
  // A composite over a target wider than one span, on several workers, at an offset origin.
  for (const unsigned workers : {1u, 4u}) {
    CpuBackend b({workers, HalfStorage::f32, false});
    const auto top = float_texture(b, 70, 3, [](auto x, auto y) { return Vec4{0.01f * x, 0.1f * y, 0, 0.5f}; });
    const auto bottom = float_texture(b, 70, 3, [](auto x, auto) { return Vec4{0, 0, 0.01f * x, 1}; });
    Draw d;
    d.program = b.make_program(ProgramKind::op, 1, TextureFormat::rgba16f);
    d.target = b.make_texture(70, 3, TextureFormat::rgba16f);
    d.origin_x = -3;
    d.origin_y = 0;
    d.inputs[0] = input(top);
    d.inputs[1] = input(bottom);
    ASSERT_TRUE(b.run({&d, 1}, {}));
    const std::vector<Vec4> got = texels(b, *d.target);
    for (std::uint32_t y = 0; y < 3; ++y) {
      for (std::uint32_t x = 0; x < 70; ++x) {
        // The target's texel x lies over the inputs' texel x − 3.
        const bool inside = x >= 3;
        const float sx = static_cast<float>(x) - 3;
        const Vec4 a = inside ? Vec4{0.01f * sx, 0.1f * y, 0, 0.5f} : Vec4{};
        const Vec4 under = inside ? Vec4{0, 0, 0.01f * sx, 1} : Vec4{};
        // Premultiplied source-over: a + under × (1 − a's alpha). The literal 0.5 is that factor
        // inside the inputs; outside them under is zero, so the literal changes nothing. At x =
        // 13, y = 0 the layers are (0.1, 0, 0, 0.5) and (0, 0, 0.1, 1), giving (0.1, 0, 0.05, 1)
        // before rounding to half floats.
        const Vec4 expected{half_store(a[0] + under[0] * 0.5f), half_store(a[1] + under[1] * 0.5f),
                            half_store(a[2] + under[2] * (1 - a[3])), half_store(a[3] + under[3] * (1 - a[3]))};
        ASSERT_EQ(got[y * 70 + x], expected) << x << ", " << y << " with " << workers << " workers";
      }
    }
  }
}

// Three worker counts by two storages give six results of one ripple draw. They are compared as
// raw bytes, 8 to a texel, so a difference in the last bit of a channel fails: neither how rows
// are shared out nor how half floats are held may change the picture.
TEST(CpuBackend, SameTexelsWhateverTheWorkersAndStorage) {
  std::vector<std::vector<std::uint8_t>> results;
  for (const unsigned workers : {1u, 3u, 8u}) {
    for (const HalfStorage half : {HalfStorage::f32, HalfStorage::f16}) {
      CpuBackend b({workers, half, false});
      Draw d;
      d.program = b.make_program(ProgramKind::op, op_number(Op::ripple), TextureFormat::rgba16f);
      d.target = b.make_texture(203, 57, TextureFormat::rgba16f);
      d.params = {{100, 30, 1, 0}, {20, 0.5f, 40, 30}, {1, 0.5f, 0.25f, 1}};
      ASSERT_TRUE(b.run({&d, 1}, {}));
      std::vector<std::uint8_t> bytes(203 * 57 * 8);
      b.read(*d.target, bytes);
      results.push_back(bytes);
    }
  }
  for (const auto& r : results) EXPECT_EQ(r, results.front());
}

TEST(CpuBackend, GeneratorsReadAPushedMap) {
  CpuBackend b({1, HalfStorage::f32, false});
  // A gradient from x = 0 to 10; the map (flag 1 in vector 27) halves x before the gradient sees it.
  for (const float flag : {0.0f, 1.0f}) {
    Draw d;
    d.program = b.make_program(ProgramKind::op, op_number(Op::linear_gradient), TextureFormat::rgba16f);
    d.target = b.make_texture(10, 1, TextureFormat::rgba16f);
    // Long enough to reach vectors 26 and 27, where the map and its flag sit; the vectors not set
    // below stay zero.
    d.params.resize(28);
    d.params[0] = {0, 0, 10, 0};
    d.params[1] = {1, 1, 1, 1};
    d.params[2] = {0, 0, 0, 0};
    d.params[26] = {0.5f, 0, 0, 1};
    d.params[27] = {0, 0, flag, 0};
    ASSERT_TRUE(b.run({&d, 1}, {}));
    const std::vector<Vec4> got = texels(b, *d.target);
    for (std::uint32_t x = 0; x < 10; ++x) {
      // Points lie at pixel centres. At x = 3 the plain gradient has t = 3.5 / 10 = 0.35 and a
      // value of 0.65; with the map, 3.5 becomes 1.75, so t = 0.175 and the value is 0.825.
      const float t = (static_cast<float>(x) + 0.5f) * (flag > 0 ? 0.5f : 1.0f) / 10;
      EXPECT_EQ(got[x][0], half_store(1 - t)) << x << " flag " << flag;
    }
  }
}

TEST(CpuBackend, TexturePrograms) {
  CpuBackend b({2, HalfStorage::f32, false});
  // An upload of 8-bit RGBA, top row first, turned y-up by the rgba program.
  auto upload = b.make_texture(2, 2, TextureFormat::rgba8);
  const std::vector<std::uint8_t> rows{255, 0, 0,   255, 0, 255, 0, 255,  // top: red, green
                                       0,   0, 255, 255, 0, 0,   0, 0};   // bottom: blue, clear
  b.write(*upload, rows, 8);
  Draw flip;
  flip.program = b.make_program(ProgramKind::rgba, 0, TextureFormat::rgba16f);
  flip.target = b.make_texture(2, 2, TextureFormat::rgba16f);
  flip.aux0 = upload;
  ASSERT_TRUE(b.run({&flip, 1}, {}));
  // Target row 0 is the bottom of the picture, so blue and clear come first, then red and green.
  EXPECT_EQ(texels(b, *flip.target), (std::vector<Vec4>{{0, 0, 1, 1}, {0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}}));

  // Two halvings as one level pass (op 8 hx + hy) and as a chain of single steps.
  const auto base = float_texture(b, 7, 5, [](auto x, auto y) { return Vec4{0.013f * x, 0.07f * y, 0.3f, 1}; });
  Draw level;
  level.program = b.make_program(ProgramKind::halve_level, 8 * 1 + 1, TextureFormat::rgba16f);
  level.target = b.make_texture(4, 3, TextureFormat::rgba16f);
  // The second vector ends with the source's size, 7 × 5, which the level program reads from
  // there. Halving rounds up, so the target is 4 × 3.
  level.params = {{}, {1, 1, 7, 5}};
  level.inputs[0].texture = base;
  Draw along_x, along_y;
  along_x.program = b.make_program(ProgramKind::halve, 0, TextureFormat::rgba16f);
  along_x.target = b.make_texture(4, 5, TextureFormat::rgba16f);
  along_x.inputs[0].texture = base;
  along_y.program = along_x.program;
  along_y.target = b.make_texture(4, 3, TextureFormat::rgba16f);
  // A first parameter above 0.5 makes the same halve program work down instead of across; along_x
  // leaves its parameters empty and goes across.
  along_y.params = {{1, 0, 0, 0}};
  along_y.inputs[0].texture = along_x.target;
  // Order matters within the batch: along_y reads the target that along_x has just drawn.
  ASSERT_TRUE(b.run(std::vector<Draw>{level, along_x, along_y}, {}));
  EXPECT_EQ(texels(b, *level.target), texels(b, *along_y.target));

  // Op numbers that name nothing draw transparent black.
  for (const std::uint32_t op : {25u, 41u, 300u}) {
    Draw nothing;
    nothing.program = b.make_program(ProgramKind::op, op, TextureFormat::rgba16f);
    nothing.target = b.make_texture(2, 1, TextureFormat::rgba16f);
    // Little-endian half floats of 1.0 (0x3C00). Starting from ones shows that the draw really
    // writes zeros, since a skipped draw would leave them in place.
    const std::vector<std::uint8_t> ones{0, 0x3C, 0, 0x3C, 0, 0x3C, 0, 0x3C, 0, 0x3C, 0, 0x3C, 0, 0x3C, 0, 0x3C};
    b.write(*nothing.target, ones, 16);  // every channel 1.0 before the draw
    nothing.inputs[0] = input(base);
    ASSERT_TRUE(b.run({&nothing, 1}, {}));
    EXPECT_EQ(texels(b, *nothing.target), (std::vector<Vec4>{{}, {}})) << op;
  }
}

TEST(CpuBackend, EightBitTargets) {
  CpuBackend b({1, HalfStorage::f32, false});
  const auto source = float_texture(b, 4, 1, [](auto x, auto) {
    const Vec4 values[] = {{0.5f, 1.5f, -1, std::nanf("")}, {0.002f, 0.998f, 0.5f / 255, 1}, {}, {}};
    return values[x];
  });
  for (const TextureFormat f : {TextureFormat::rgba8, TextureFormat::bgra8}) {
    Draw d;
    d.program = b.make_program(ProgramKind::op, 0, f);
    d.target = b.make_texture(2, 1, f);
    d.inputs[0] = input(source);
    ASSERT_TRUE(b.run({&d, 1}, {}));
    std::vector<std::uint8_t> out(8);
    b.read(*d.target, out);
    // Channels are clamped to 0…1, scaled by 255 and rounded, with NaN stored as 0: 0.5 gives
    // 127.5 and so 128, 0.002 gives 0.51 and so 1, 0.998 gives 254.49 and so 254. In bgra order
    // the first and third bytes change places, which shows only in the first texel because the
    // second has equal red and blue.
    const std::vector<std::uint8_t> rgba{128, 255, 0, 0, 1, 254, 1, 255};
    const std::vector<std::uint8_t> bgra{0, 255, 128, 0, 1, 254, 1, 255};
    EXPECT_EQ(out, f == TextureFormat::rgba8 ? rgba : bgra);
  }
}

TEST(CpuBackend, FailuresAreRecordedNotFatal) {
  CpuBackend b({2, HalfStorage::f32, true});
  const std::size_t mark = b.errors().mark();
  // A refused size still returns a texture object, marked invalid, and adds one error to the log.
  EXPECT_FALSE(b.make_texture(0, 5, TextureFormat::rgba16f)->valid());
  EXPECT_FALSE(b.make_texture(kMaxTextureSide + 1, 1, TextureFormat::rgba16f)->valid());
  EXPECT_EQ(b.errors().since(mark).size(), 2u);

  Draw into_nothing;
  into_nothing.program = b.make_program(ProgramKind::op, 0, TextureFormat::rgba16f);
  into_nothing.target = b.make_texture(0, 0, TextureFormat::rgba16f);
  Draw fused;
  fused.program = b.make_fused("v1", TextureFormat::rgba16f);
  fused.target = b.make_texture(1, 1, TextureFormat::rgba16f);
  Draw fine;
  fine.program = b.make_program(ProgramKind::op, 0, TextureFormat::rgba16f);
  fine.target = b.make_texture(3, 3, TextureFormat::rgba16f);
  fine.inputs[0] = input(b.make_texture(2, 2, TextureFormat::rgba16f));
  // Taken after the textures are made, so the error from the 0 × 0 target is not counted among
  // those of the run.
  const std::size_t before = b.errors().mark();
  // Two ticks for each draw, its start and its end. The checks below want each pair in order, and
  // the first draw finished before the second starts.
  std::vector<std::uint64_t> ticks(6);
  // One failed draw makes the whole run return false, even though the last draw is valid.
  EXPECT_FALSE(b.run(std::vector<Draw>{into_nothing, fused, fine}, ticks));
  EXPECT_EQ(b.errors().since(before).size(), 2u);  // the two draws that could not run
  for (std::size_t i = 0; i < 3; ++i) EXPECT_LE(ticks[2 * i], ticks[2 * i + 1]);
  EXPECT_LE(ticks[1], ticks[2]);

  // Checked reads of a valid draw find nothing wrong.
  const std::size_t checked = b.errors().mark();
  // The 3 × 3 target reaches past the 2 × 2 input, so this also checks that positions beyond the
  // edge cause no bad texel read.
  EXPECT_TRUE(b.run({&fine, 1}, {}));
  EXPECT_TRUE(b.errors().since(checked).empty());
  EXPECT_FALSE(b.errors().lost().has_value());
}

TEST(CpuBackendDeathTest, ShortDataStops) {
  CpuBackend b({1, HalfStorage::f32, false});
  auto t = b.make_texture(4, 2, TextureFormat::rgba8);
  // Two rows of 16 bytes need 32, so 31 is one byte short.
  EXPECT_DEATH(b.write(*t, std::vector<std::uint8_t>(31), 16), "texture data size");
}

}  // namespace
}  // namespace corvelin::image
