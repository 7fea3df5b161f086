#include "media/image/cpu/fused_eval.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/cpu/cpu_backend.h"
#include "media/image/testing/kernel_test_support.h"

namespace corvelin::image {
namespace {

std::shared_ptr<Texture> texture_of(Backend& b, const std::vector<Vec4>& texels, std::uint32_t w) {
  const auto h = static_cast<std::uint32_t>(texels.size() / w);
  auto t = b.make_texture(w, h, TextureFormat::rgba32f);
  b.write(*t, {reinterpret_cast<const std::uint8_t*>(texels.data()), texels.size() * 16}, std::size_t{w} * 16);
  return t;
}

std::vector<Vec4> texels_of(Backend& b, const Texture& t) {
  std::vector<Vec4> out(std::size_t{t.width()} * t.height());
  b.read(t, {reinterpret_cast<std::uint8_t*>(out.data()), out.size() * 16});
  return out;
}

DrawInput read_of(std::shared_ptr<Texture> t) {
  DrawInput in;
  in.sampler.kind = SamplerKind::texture;
  in.texture = std::move(t);
  return in;
}

TEST(FusedEval, ValuesReadTwiceAndValuesNeverReadKeepTheirSpans) {
  // A texture wider than one span, so that scratch spans are reused across spans as well as values.
  CpuBackend b({2, HalfStorage::f32, false});
  std::vector<Vec4> a(70 * 2);
  std::vector<Vec4> c(70 * 2);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const float f = static_cast<float>(i % 70) / 70;
    a[i] = {0.5f * f, 0.2f, 0.1f, 0.6f};
    c[i] = {0.3f, f * 0.4f, 0.5f, 0.9f * f};
  }
  Draw d;
  d.program = b.make_fused(
      "s0: texture, edge repeats\n"
      "s1: texture, edge repeats\n"
      "v1 = s0(p)\n"
      "v2 = s1(p)\n"
      "v3 = k7(v1, v1, z, 0)\n"
      "v4 = k30(v2, z, z, 0)\n"
      "v5 = k1(v3, v2, z, 0)\n"
      "v6 = v5 * coverage(p, 1)\n"
      "return v6\n",
      TextureFormat::rgba32f);
  d.target = b.make_texture(70, 2, TextureFormat::rgba32f);
  d.inputs[0] = read_of(texture_of(b, a, 70));
  d.inputs[1] = read_of(texture_of(b, c, 70));
  d.params = {Vec4{0.5f, 0, 0, 0}, Vec4{0, 0, 69.5f, 2}};
  ASSERT_TRUE(b.run({&d, 1}, {}));
  const std::vector<Vec4> got = texels_of(b, *d.target);
  for (std::size_t i = 0; i < got.size(); ++i) {
    Vec4 want;
    const float under = 1 - a[i][3] * a[i][3];
    const float cover = i % 70 == 69 ? 0.5f : 1.0f;
    for (std::size_t ch = 0; ch < 4; ++ch) want[ch] = (a[i][ch] * a[i][ch] + c[i][ch] * under) * cover;
    ASSERT_TRUE(near(got[i], want)) << i;
  }
}

TEST(FusedEval, ClipsSkipOnlyWorkThatNothingElseReads) {
  // Three spans across; the clip covers texels 70 to 79 of the middle one.
  CpuBackend b({1, HalfStorage::f32, false});
  std::vector<Vec4> a(130);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = {0.002f * static_cast<float>(i), 0.5f, 0.25f, 1};
  const auto drawn = [&](const char* program) {
    Draw d;
    d.program = b.make_fused(program, TextureFormat::rgba32f);
    d.target = b.make_texture(130, 1, TextureFormat::rgba32f);
    d.inputs[0] = read_of(texture_of(b, a, 130));
    d.params = {Vec4{0.5f, 0, 0, 0}, Vec4{70, 0, 10, 1}};
    EXPECT_TRUE(b.run({&d, 1}, {}));
    return texels_of(b, *d.target);
  };
  const std::string shared = "s0: texture, edge repeats\nv1 = s0(p)\nv2 = k30(v1, z, z, 0)\nv3 = v2 * coverage(p, 1)\n";
  // The clipped value alone: nothing outside the clip.
  const std::vector<Vec4> alone = drawn((shared + "return v3\n").c_str());
  // The clipped value over its own child, which is read again after the clip: that child is always made.
  const std::vector<Vec4> over = drawn((shared + "v4 = k1(v3, v2, z, 0)\nreturn v4\n").c_str());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool inside = i >= 70 && i < 80;
    const Vec4 half{a[i][0] * 0.5f, 0.25f, 0.125f, 0.5f};
    EXPECT_EQ(alone[i], inside ? half : Vec4{}) << i;
    EXPECT_TRUE(near(over[i], inside ? Vec4{half[0] * 1.5f, 0.375f, 0.1875f, 0.75f} : half)) << i;
  }
}

// A program of many instructions is cut into more, smaller tasks than one that only reads its input: a chain of
// "over nothing" that leaves its input as it is must draw the very bytes the plain read draws, in either kind of
// target and on any number of workers.
TEST(FusedEval, HowACostlyProgramIsCutIntoTasksChangesNoByte) {
  constexpr std::uint32_t kWidth = 203;
  constexpr std::uint32_t kHeight = 57;
  std::vector<Vec4> a(std::size_t{kWidth} * kHeight);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const float f = static_cast<float>(i % kWidth) / kWidth;
    const float g = static_cast<float>(i / kWidth) / kHeight;
    a[i] = {0.5f * f + 0.25f * g, 0.2f + 0.3f * g, 0.7f * f, 0.4f + 0.6f * g};
  }
  std::string costly = "s0: texture, edge repeats\nv1 = s0(p)\n";
  for (int v = 2; v <= 12; ++v) costly += "v" + std::to_string(v) + " = k1(v" + std::to_string(v - 1) + ", z, z, 0)\n";
  costly += "return v12\n";
  const std::string plain = "s0: texture, edge repeats\nv1 = s0(p)\nreturn v1\n";

  const auto drawn = [&](CpuBackend& b, const std::string& program, TextureFormat format) {
    Draw d;
    d.program = b.make_fused(program, format);
    d.target = b.make_texture(kWidth, kHeight, format);
    d.inputs[0] = read_of(texture_of(b, a, kWidth));
    EXPECT_TRUE(b.run({&d, 1}, {}));
    if (format != TextureFormat::ycbcr420) {
      std::vector<std::uint8_t> bytes(std::size_t{kWidth} * kHeight * 8);
      b.read(*d.target, bytes);
      return bytes;
    }
    std::vector<std::uint8_t> luma(std::size_t{kWidth} * kHeight);
    std::vector<std::uint8_t> chroma(std::size_t{2} * (kWidth - kWidth / 2) * (kHeight - kHeight / 2));
    b.read_planes(*d.target, luma, chroma);
    luma.insert(luma.end(), chroma.begin(), chroma.end());
    return luma;
  };
  for (const TextureFormat format : {TextureFormat::rgba16f, TextureFormat::ycbcr420}) {
    CpuBackend one({1, HalfStorage::f16, false});
    const std::vector<std::uint8_t> want = drawn(one, plain, format);
    for (const unsigned workers : {1u, 4u, 15u}) {
      CpuBackend b({workers, HalfStorage::f16, false});
      EXPECT_EQ(drawn(b, costly, format), want) << workers << " workers";
    }
  }
}

TEST(FusedEval, ProgramsThatCannotBeReadDoNotDraw) {
  CpuBackend b({1, HalfStorage::f32, false});
  Draw d;
  d.target = b.make_texture(3, 1, TextureFormat::rgba32f);
  d.program = b.make_fused("return z\n", TextureFormat::rgba32f);
  EXPECT_TRUE(b.run({&d, 1}, {}));
  for (const Vec4& t : texels_of(b, *d.target)) EXPECT_EQ(t, (Vec4{0, 0, 0, 0}));

  d.program = b.make_fused("v1 = k1(v2, z, z, 0)\nreturn v1\n", TextureFormat::rgba32f);
  d.label = "ci fused 3x1";
  testing::internal::CaptureStderr();
  const std::size_t mark = b.errors().mark();
  EXPECT_FALSE(b.run({&d, 1}, {}));
  EXPECT_EQ(b.errors().since(mark),
            std::vector<std::string>{"a draw with a program this device cannot run (ci fused 3x1)"});
  testing::internal::GetCapturedStderr();
}

// A picture laid under an opaque one is left unread, and the drawing is the same as if it were read: over
// spans wholly opaque, opaque but for one texel, and translucent; a picture also read by something else, or laid
// under a value made after it, is always read.
TEST(FusedEval, APictureUnderAnOpaqueOneDrawsAsIfRead) {
  CpuBackend b({1, HalfStorage::f32, false});
  std::vector<Vec4> top(150);
  std::vector<Vec4> under(150);
  for (std::size_t i = 0; i < top.size(); ++i) {
    const float f = static_cast<float>(i) / 150;
    // Texels 0-63 opaque, 64-127 opaque but texel 100, 128 on translucent.
    const float alpha = i < 128 && i != 100 ? 1.0f : 0.25f + 0.5f * f;
    top[i] = {0.5f * f * alpha, 0.25f * alpha, 0.125f * alpha, alpha};
    under[i] = {0.75f, 0.5f * f, 0.25f + 0.5f * f, 1};
  }
  const auto drawn = [&](const char* program) {
    Draw d;
    d.program = b.make_fused(program, TextureFormat::rgba32f);
    d.target = b.make_texture(150, 1, TextureFormat::rgba32f);
    d.inputs[0] = read_of(texture_of(b, top, 150));
    d.inputs[1] = read_of(texture_of(b, under, 150));
    EXPECT_TRUE(b.run({&d, 1}, {}));
    return texels_of(b, *d.target);
  };
  const auto over = [](const Vec4& a, const Vec4& u) {
    Vec4 v;
    for (std::size_t ch = 0; ch < 4; ++ch) v[ch] = a[ch] + u[ch] * (1 - a[3]);
    return v;
  };
  const std::vector<Vec4> once = drawn(
      "s0: texture, edge repeats\n"
      "s1: texture, edge repeats\n"
      "v1 = s0(p)\n"
      "v2 = s1(p)\n"
      "v3 = k1(v1, v2, z, 0)\n"
      "return v3\n");
  // The picture under the opaque one also squared, and that laid over the result.
  const std::vector<Vec4> twice = drawn(
      "s0: texture, edge repeats\n"
      "s1: texture, edge repeats\n"
      "v1 = s0(p)\n"
      "v2 = s1(p)\n"
      "v3 = k7(v2, v2, z, 0)\n"
      "v4 = k1(v1, v2, z, 0)\n"
      "v5 = k1(v3, v4, z, 0)\n"
      "return v5\n");
  // The opaque picture read after the one under it.
  const std::vector<Vec4> later = drawn(
      "s0: texture, edge repeats\n"
      "s1: texture, edge repeats\n"
      "v1 = s1(p)\n"
      "v2 = s0(p)\n"
      "v3 = k1(v2, v1, z, 0)\n"
      "return v3\n");
  for (std::size_t i = 0; i < top.size(); ++i) {
    SCOPED_TRACE(i);
    const Vec4 want = over(top[i], under[i]);
    EXPECT_EQ(once[i], want);
    EXPECT_EQ(later[i], want);
    Vec4 squared;
    for (std::size_t ch = 0; ch < 4; ++ch) squared[ch] = under[i][ch] * under[i][ch];
    EXPECT_EQ(twice[i], over(squared, want));
  }
}

}  // namespace
}  // namespace corvelin::image
