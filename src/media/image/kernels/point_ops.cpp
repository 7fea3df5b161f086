#include "media/image/kernels/point_ops.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/numeric/saturating.h"
#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/texel_lanes.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {
namespace {

struct Rgb {
  float r, g, b;
};

// std::floor as selects and a truncation, so that loops calling it vectorise; the same for every float
// (checked over all 2^32 patterns): whole values, zeros of either sign, infinities and NaN come back as they are.
float lane_floor(float x) {
  const float whole = static_cast<float>(static_cast<std::int32_t>(clamp(x, -0x1p23f, 0x1p23f)));
  const float down = whole > x ? whole - 1 : whole;
  const bool fractional = (std::fabs(x) < 0x1p23f) & (x != 0);  // no short circuit: no branch
  return fractional ? down : x;
}

float fract(float x) { return x - lane_floor(x); }
float sign(float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }
float luma(const Rgb& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

Rgb rgb_of(const Pixels& p, int i) { return {p.c[0][i], p.c[1][i], p.c[2][i]}; }

Rgb unpremul(const Pixels& p, int i) {
  const float alpha = p.c[3][i];
  if (alpha <= 0) return {0, 0, 0};
  return {p.c[0][i] / alpha, p.c[1][i] / alpha, p.c[2][i] / alpha};
}

void put(Pixels& out, int i, const Rgb& rgb, float alpha) {
  out.c[0][i] = rgb.r;
  out.c[1][i] = rgb.g;
  out.c[2][i] = rgb.b;
  out.c[3][i] = alpha;
}

void put_premultiplied(Pixels& out, int i, const Rgb& x, float alpha) {
  put(out, i, {x.r * alpha, x.g * alpha, x.b * alpha}, alpha);
}

void pass_through(const Pixels& a, Pixels& out, int i) {
  for (int ch = 0; ch < 4; ++ch) out.c[ch][i] = a.c[ch][i];
}

template <class F>
Rgb each(const Rgb& x, F f) {
  return {f(x.r), f(x.g), f(x.b)};
}

// 1: a + b (1 − a.a)
CORVELIN_VECTOR_CLONES
void source_over(const KernelArgs& k, Pixels& out) {
  const Pixels& a = *k.a;
  const Pixels& b = *k.b;
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < k.n; ++i) out.c[ch][i] = a.c[ch][i] + b.c[ch][i] * (1 - a.c[3][i]);
  }
}

// 2 and 3: a × b.a and a × (1 − b.a)
template <bool Inside>
CORVELIN_VECTOR_CLONES void source_in_out(const KernelArgs& k, Pixels& out) {
  const Pixels& a = *k.a;
  const Pixels& b = *k.b;
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < k.n; ++i) out.c[ch][i] = a.c[ch][i] * (Inside ? b.c[3][i] : 1 - b.c[3][i]);
  }
}

// 4 and 5: mix(b, a, mask), the mask being c's green or alpha
template <int MaskChannel>
CORVELIN_VECTOR_CLONES void blend_with_mask(const KernelArgs& k, Pixels& out) {
  const Pixels& a = *k.a;
  const Pixels& b = *k.b;
  const Pixels& c = *k.c;
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < k.n; ++i) out.c[ch][i] = mix(b.c[ch][i], a.c[ch][i], c.c[MaskChannel][i]);
  }
}

// 6: mix(a, b, P.x)
CORVELIN_VECTOR_CLONES
void dissolve(const KernelArgs& k, Pixels& out) {
  const float t = k.p[0][0];
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < k.n; ++i) out.c[ch][i] = mix(k.a->c[ch][i], k.b->c[ch][i], t);
  }
}

// 7: a × b
CORVELIN_VECTOR_CLONES
void multiply(const KernelArgs& k, Pixels& out) {
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < k.n; ++i) out.c[ch][i] = k.a->c[ch][i] * k.b->c[ch][i];
  }
}

// 8: max(a, b)
CORVELIN_VECTOR_CLONES
void maximum(const KernelArgs& k, Pixels& out) {
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < k.n; ++i) out.c[ch][i] = max_of(k.a->c[ch][i], k.b->c[ch][i]);
  }
}

// 9: o = (P0·x, P1·x, P2·x, P3·x) + P4 on x = (unpremul(a), a.a); (o.rgb × o.a, o.a), unclamped
CORVELIN_VECTOR_CLONES
void color_matrix(const KernelArgs& k, Pixels& out) {
  const Vec4* p = k.p;
  for (int i = 0; i < k.n; ++i) {
    const Rgb u = unpremul(*k.a, i);
    const std::array<float, 4> x{u.r, u.g, u.b, k.a->c[3][i]};
    std::array<float, 4> o{};
    for (std::size_t row = 0; row < 4; ++row) {
      const Vec4& m = p[row];
      o[row] = m[0] * x[0] + m[1] * x[1] + m[2] * x[2] + m[3] * x[3] + p[4][row];
    }
    put(out, i, {o[0] * o[3], o[1] * o[3], o[2] * o[3]}, o[3]);
  }
}

// 10: ((1 − unpremul(a)) × a.a, a.a)
CORVELIN_VECTOR_CLONES
void color_invert(const KernelArgs& k, Pixels& out) {
  for (int i = 0; i < k.n; ++i) {
    const Rgb u = unpremul(*k.a, i);
    const float alpha = k.a->c[3][i];
    put(out, i, {(1 - u.r) * alpha, (1 - u.g) * alpha, (1 - u.b) * alpha}, alpha);
  }
}

// 11: the colour cube at unpremul(a), trilinear; (v.rgb × a.a, v.a × a.a)
CORVELIN_VECTOR_CLONES
void color_cube(const KernelArgs& k, Pixels& out) {
  static const TexelSource none;
  const TexelSource& cube = k.cube != nullptr ? *k.cube : none;
  const std::int64_t n = saturating_cast<std::int32_t>(k.p[0][0]);
  const float top = static_cast<float>(n - 1);
  const float corner_limit = static_cast<float>(n - 2);
  // A float cube read without checks gives the texels the checked read gives; the lookups were most of
  // this kernel's time. Corners outside the texture (a cube smaller than its size says) go the checked way.
  const bool direct = cube.storage == TexelStorage::f32 && cube.fault == nullptr && !cube.empty() && n >= 2;
  const auto* texels = static_cast<const float*>(cube.data);
  const std::int64_t width = cube.width;
  const std::int64_t height = cube.height;
  bool inside = false;
  const auto entry = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
    if (!inside) return lanes_of(texel(cube, x + z * n, y, true));
    TexelLanes v;
    std::memcpy(&v, texels + static_cast<std::size_t>(y * width + x + z * n) * 4, sizeof v);
    return v;
  };
  // Where each lane falls in the cube: its cell and the fractions across it, for the whole span first.
  alignas(64) float fraction[3][kLanes];
  alignas(64) std::int32_t cell[3][kLanes];
  if (n >= 2 && n <= (1 << 24)) {
    // A loop that vectorises: every u lies in [0, n − 1] (a clamp of NaN gives 0), where floor is the plain
    // truncation and every cell fits; the same values as the general loop below.
    const float* alphas = k.a->c[3];
    for (int axis = 0; axis < 3; ++axis) {
      const float* values = k.a->c[axis];
      for (int i = 0; i < k.n; ++i) {
        const bool clear = alphas[i] <= 0;
        const float straight = values[i] / (clear ? 1.0f : alphas[i]);
        const float u = clamp(clear ? 0.0f : straight, 0, 1) * top;
        const float base = min_of(static_cast<float>(static_cast<std::int32_t>(u)), corner_limit);
        fraction[axis][i] = u - base;
        cell[axis][i] = static_cast<std::int32_t>(base);
      }
    }
  } else {
    for (int i = 0; i < k.n; ++i) {
      const Rgb c = unpremul(*k.a, i);
      const std::array<float, 3> u{clamp(c.r, 0, 1) * top, clamp(c.g, 0, 1) * top, clamp(c.b, 0, 1) * top};
      for (std::size_t axis = 0; axis < 3; ++axis) {
        const float base = min_of(std::floor(u[axis]), corner_limit);
        fraction[axis][i] = u[axis] - base;
        cell[axis][i] = saturating_cast<std::int32_t>(base);
      }
    }
  }
  for (int i = 0; i < k.n; ++i) {
    const std::int64_t x = cell[0][i];
    const std::int64_t y = cell[1][i];
    const std::int64_t z = cell[2][i];
    const float f[3] = {fraction[0][i], fraction[1][i], fraction[2][i]};
    inside = direct && x >= 0 && y >= 0 && z >= 0 && y + 1 < height && x + 1 + (z + 1) * n < width;
    // The eight corners weighed a texel at a time, its four channels together.
    const TexelLanes c00 = mix(entry(x, y, z), entry(x + 1, y, z), f[0]);
    const TexelLanes c10 = mix(entry(x, y + 1, z), entry(x + 1, y + 1, z), f[0]);
    const TexelLanes c01 = mix(entry(x, y, z + 1), entry(x + 1, y, z + 1), f[0]);
    const TexelLanes c11 = mix(entry(x, y + 1, z + 1), entry(x + 1, y + 1, z + 1), f[0]);
    const TexelLanes v = mix(mix(c00, c10, f[1]), mix(c01, c11, f[1]), f[2]);
    const float alpha = k.a->c[3][i];
    put(out, i, {v[0] * alpha, v[1] * alpha, v[2] * alpha}, v[3] * alpha);
  }
}

// 18: (a.rgb + P.x (a.rgb − b.rgb), a.a)
CORVELIN_VECTOR_CLONES
void sharpen(const KernelArgs& k, Pixels& out) {
  const float amount = k.p[0][0];
  for (int ch = 0; ch < 3; ++ch) {
    for (int i = 0; i < k.n; ++i) out.c[ch][i] = k.a->c[ch][i] + amount * (k.a->c[ch][i] - k.b->c[ch][i]);
  }
  for (int i = 0; i < k.n; ++i) out.c[3][i] = k.a->c[3][i];
}

// 30: a × P.x
CORVELIN_VECTOR_CLONES
void opacity(const KernelArgs& k, Pixels& out) {
  const float x = k.p[0][0];
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < k.n; ++i) out.c[ch][i] = k.a->c[ch][i] * x;
  }
}

// 31: (a.rgb × P.x, a.a)
CORVELIN_VECTOR_CLONES
void scale_rgb(const KernelArgs& k, Pixels& out) {
  const float x = k.p[0][0];
  for (int ch = 0; ch < 3; ++ch) {
    for (int i = 0; i < k.n; ++i) out.c[ch][i] = k.a->c[ch][i] * x;
  }
  for (int i = 0; i < k.n; ++i) out.c[3][i] = k.a->c[3][i];
}

// 32: exposure, black level, contrast, highlights and shadows, saturation and vibrance, temperature and tint.
// Every step is a select or plain arithmetic on one lane, so the loop vectorises; a clear pixel is worked out
// as if opaque and then passed through untouched.
CORVELIN_VECTOR_CLONES
void color_adjust(const KernelArgs& k, Pixels& out) {
  const Pixels& a = *k.a;
  const Vec4& A = k.p[0];
  const Vec4& B = k.p[1];
  const Vec4& C = k.p[2];
  // (max(v, 0)^2.2 × 2^A.x)^(1/2.2) is max(v, 0) × 2^(A.x / 2.2): one multiply a channel instead of two
  // powers, which were most of this kernel's time. No exposure leaves v as it is, negative too (a floor of
  // −∞ and a gain of exactly 1).
  const float floor = A[0] != 0 ? 0.0f : -std::numeric_limits<float>::infinity();
  const float exposure = std::exp2(A[0] / 2.2f);
  const float black = -0.1f * A[2];
  const float contrast = 1 + 0.5f * A[1];
  const float highlights = 0.25f * A[3];
  const float shadows = 0.25f * B[0];
  const Rgb warm{1 + 0.1f * B[3] + 0.05f * C[0], 1 - 0.1f * C[0], 1 - 0.1f * B[3] + 0.05f * C[0]};
  const auto tone = [&](float v) {
    v = max_of(v, floor) * exposure;
    v = (v - black) / (1 - black);
    return (v - 0.5f) * contrast + 0.5f;
  };
  for (int i = 0; i < k.n; ++i) {
    const float alpha = a.c[3][i];
    const bool clear = alpha <= 0;
    const float over = clear ? 1.0f : alpha;
    Rgb x{tone(a.c[0][i] / over), tone(a.c[1][i] / over), tone(a.c[2][i] / over)};
    float l = luma(x);
    const float lift = highlights * smoothstep(0.5f, 1, l) + shadows * (1 - smoothstep(0, 0.5f, l));
    x = {x.r + lift, x.g + lift, x.b + lift};
    l = luma(x);
    const float chroma = clamp01(max_of(max_of(x.r, x.g), x.b) - min_of(min_of(x.r, x.g), x.b));
    const float amount = (1 + B[1]) * (1 + B[2] * (1 - chroma));
    x = {mix(l, x.r, amount) * warm.r, mix(l, x.g, amount) * warm.g, mix(l, x.b, amount) * warm.b};
    // Made before the select rather than in it, so that GCC blends the two instead of branching.
    const Rgb made{clamp01(x.r) * alpha, clamp01(x.g) * alpha, clamp01(x.b) * alpha};
    out.c[0][i] = clear ? a.c[0][i] : made.r;
    out.c[1][i] = clear ? a.c[1][i] : made.g;
    out.c[2][i] = clear ? a.c[2][i] : made.b;
    out.c[3][i] = alpha;
  }
}

struct Hsl {
  float h, s, l;
};

// HSL of a clamped colour; a grey (a spread under 1e-6) has no hue or saturation. Both arms of every choice
// are worked out and one is taken: the colours of a picture make these choices at random, which branches
// mispredict.
Hsl rgb_to_hsl(const Rgb& c) {
  const float mx = max_of(max_of(c.r, c.g), c.b);
  const float mn = min_of(min_of(c.r, c.g), c.b);
  const float l = (mx + mn) / 2;
  const float d = mx - mn;
  const float s_light = d / (2 - mx - mn);
  const float s_dark = d / (mx + mn);
  const float h_red = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
  const float h_green = (c.b - c.r) / d + 2;
  const float h_blue = (c.r - c.g) / d + 4;
  const float h = mx == c.r ? h_red : mx == c.g ? h_green : h_blue;
  const bool grey = d < 1e-6f;
  return {grey ? 0.0f : h / 6, grey ? 0.0f : (l > 0.5f ? s_light : s_dark), l};
}

float hue_channel(float p, float q, float t) {
  t = fract(t);
  const float rising = p + (q - p) * 6 * t;
  const float falling = p + (q - p) * (2.0f / 3 - t) * 6;
  return t < 1.0f / 6 ? rising : t < 0.5f ? q : t < 2.0f / 3 ? falling : p;
}

// 33: hue, saturation and luminance shifts per colour range. In three steps over the span: each lane's HSL
// and where its hue lies between two range centres (a loop that vectorises), the two ranges' shifts looked
// up lane by lane, then the shifted colour back to RGB, free of branches. A clear pixel passes through.
CORVELIN_VECTOR_CLONES
void hsl(const KernelArgs& k, Pixels& out) {
  static constexpr std::array<float, 9> kCentres{0, 30, 60, 120, 180, 240, 270, 300, 360};
  // The eight values of a range family are P(2f).xyzw followed by P(2f + 1).xyzw.
  float shifts_of[3][8];
  for (int family = 0; family < 3; ++family) {
    for (int range = 0; range < 8; ++range) {
      shifts_of[family][range] = k.p[2 * family + range / 4][static_cast<std::size_t>(range % 4)];
    }
  }
  const float* alphas = k.a->c[3];
  alignas(64) float hue[kLanes];
  alignas(64) float saturation[kLanes];
  alignas(64) float lightness[kLanes];
  alignas(64) float along[kLanes];
  alignas(64) float weight[kLanes];
  alignas(64) std::int32_t ranges[kLanes];
  for (int i = 0; i < k.n; ++i) {
    const float over = alphas[i] <= 0 ? 1.0f : alphas[i];
    const Rgb x{clamp(k.a->c[0][i] / over, 0, 1), clamp(k.a->c[1][i] / over, 0, 1), clamp(k.a->c[2][i] / over, 0, 1)};
    const Hsl c = rgb_to_hsl(x);
    const float degrees = 360 * c.h;
    // The last range from 1 to 7 whose centre is at most the hue (0 if none), and the centres around it.
    std::int32_t range = 0;
    float from = kCentres[0];
    float to = kCentres[1];
    const auto step = [&](std::size_t r) {
      const bool past = kCentres[r] <= degrees;
      range = past ? static_cast<std::int32_t>(r) : range;
      from = past ? kCentres[r] : from;
      to = past ? kCentres[r + 1] : to;
    };
    step(1), step(2), step(3), step(4), step(5), step(6), step(7);
    hue[i] = c.h;
    saturation[i] = c.s;
    lightness[i] = c.l;
    ranges[i] = range;
    along[i] = clamp((degrees - from) / (to - from), 0, 1);
    weight[i] = smoothstep(0.02f, 0.2f, c.s);
  }
  alignas(64) float shift[3][kLanes];
  for (int i = 0; i < k.n; ++i) {
    const std::int32_t range = ranges[i];
    const std::int32_t next = (range + 1) % 8;
    for (int family = 0; family < 3; ++family) {
      shift[family][i] = mix(shifts_of[family][range], shifts_of[family][next], along[i]) * weight[i];
    }
  }
  // The shifted colour, and the two levels its channels are weighed between (the usual conversion's q and p).
  alignas(64) float high[kLanes];
  alignas(64) float low[kLanes];
  for (int i = 0; i < k.n; ++i) {
    hue[i] = fract(hue[i] + shift[0][i] * 30 / 360 + 1);
    const float s = clamp(saturation[i] * (1 + shift[1][i]), 0, 1);
    const float l = clamp(lightness[i] + 0.2f * shift[2][i], 0, 1);
    const float q_dark = l * (1 + s);
    const float q_light = l + s - l * s;
    high[i] = l < 0.5f ? q_dark : q_light;
    low[i] = 2 * l - high[i];
    saturation[i] = s;
    lightness[i] = l;
  }
  // Back to RGB a channel at a time (loops small enough for GCC to vectorise), then the clear pixels put
  // back bit for bit, their values read in any case so that the choice needs no branch. Green reads the hue
  // itself: adding 0 would turn a −0 into +0.
  static constexpr std::array<float, 3> kOffsets{1.0f / 3, 0, -1.0f / 3};
  for (int ch = 0; ch < 3; ++ch) {
    const float offset = kOffsets[static_cast<std::size_t>(ch)];
    for (int i = 0; i < k.n; ++i) {
      const float v = hue_channel(low[i], high[i], ch == 1 ? hue[i] : hue[i] + offset);
      out.c[ch][i] = (saturation[i] < 1e-6f ? lightness[i] : v) * alphas[i];
    }
  }
  for (int ch = 0; ch < 3; ++ch) {
    for (int i = 0; i < k.n; ++i) {
      const std::uint32_t keep = alphas[i] <= 0 ? ~0u : 0u;
      const std::uint32_t was = std::bit_cast<std::uint32_t>(k.a->c[ch][i]);
      const std::uint32_t made = std::bit_cast<std::uint32_t>(out.c[ch][i]);
      out.c[ch][i] = std::bit_cast<float>((was & keep) | (made & ~keep));
    }
  }
  for (int i = 0; i < k.n; ++i) out.c[3][i] = alphas[i];
}

// 34: lift, gain and gamma
CORVELIN_VECTOR_CLONES
void color_wheels(const KernelArgs& k, Pixels& out) {
  const Vec4& lift = k.p[0];
  const Vec4& gain = k.p[1];
  const Vec4& gamma = k.p[2];
  const bool curve = gamma[0] != 1 || gamma[1] != 1 || gamma[2] != 1;
  for (int i = 0; i < k.n; ++i) {
    const float alpha = k.a->c[3][i];
    if (alpha <= 0) {
      pass_through(*k.a, out, i);
      continue;
    }
    for (int ch = 0; ch < 3; ++ch) {
      const auto c = static_cast<std::size_t>(ch);
      float x = k.a->c[ch][i] / alpha;
      x = x + lift[c] * (1 - x);
      x = x * gain[c];
      if (curve) x = sign(x) * std::pow(std::fabs(x), gamma[c]);
      out.c[ch][i] = x * alpha;
    }
    out.c[3][i] = alpha;
  }
}

// 35: darkening (negative amounts) or lightening towards white by the mask's red. Selects and arithmetic a
// channel at a time, so the loops vectorise; a clear pixel is worked out as if opaque and passed through.
CORVELIN_VECTOR_CLONES
void vignette(const KernelArgs& k, Pixels& out) {
  const float amount = k.p[0][0];
  const bool darken = amount < 0;
  const float* alphas = k.a->c[3];
  alignas(64) float t[kLanes];
  for (int i = 0; i < k.n; ++i) t[i] = smoothstep(0, 1, k.b->c[0][i]);
  for (int ch = 0; ch < 3; ++ch) {
    const float* values = k.a->c[ch];
    for (int i = 0; i < k.n; ++i) {
      const bool clear = alphas[i] <= 0;
      const float x = values[i] / (clear ? 1.0f : alphas[i]);
      const float darker = x * (1 + amount * t[i]);
      const float lighter = x + (1 - x) * amount * t[i];
      const float made = (darken ? darker : lighter) * alphas[i];
      out.c[ch][i] = clear ? values[i] : made;
    }
  }
  for (int i = 0; i < k.n; ++i) out.c[3][i] = alphas[i];
}

// 36: sRGB-encoded to the working encoding (linear light to the power 1/2.4)
CORVELIN_VECTOR_CLONES
void srgb_to_working(const KernelArgs& k, Pixels& out) {
  for (int i = 0; i < k.n; ++i) {
    const float alpha = k.a->c[3][i];
    if (alpha <= 0) {
      pass_through(*k.a, out, i);
      continue;
    }
    const Rgb x = each(unpremul(*k.a, i), [](float v) {
      v = clamp(v, 0, 1);
      return v <= 0.04045f ? std::pow(v / 12.92f, 1 / 2.4f) : (v + 0.055f) / 1.055f;
    });
    put_premultiplied(out, i, x, alpha);
  }
}

// 37: sRGB-encoded to straight linear light
CORVELIN_VECTOR_CLONES
void srgb_to_linear(const KernelArgs& k, Pixels& out) {
  for (int i = 0; i < k.n; ++i) {
    const float alpha = k.a->c[3][i];
    if (alpha <= 0) {
      put(out, i, {0, 0, 0}, 0);
      continue;
    }
    const Rgb x = each(unpremul(*k.a, i), [](float v) {
      v = clamp(v, 0, 1);
      return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    });
    put(out, i, x, alpha);
  }
}

// 38: straight linear light to the working encoding
CORVELIN_VECTOR_CLONES
void linear_to_working(const KernelArgs& k, Pixels& out) {
  for (int i = 0; i < k.n; ++i) {
    const float alpha = clamp(k.a->c[3][i], 0, 1);
    if (alpha <= 0) {
      put(out, i, {0, 0, 0}, 0);
      continue;
    }
    put_premultiplied(out, i, each(rgb_of(*k.a, i), [](float v) { return std::pow(clamp(v, 0, 1), 1 / 2.4f); }), alpha);
  }
}

float blend_channel(int mode, float s, float d) {
  switch (mode) {
    case 1: return s + d - s * d;
    case 2: return min_of(s + d, 1.0f);
    case 3: return s * d;
    case 4: return d <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case 5: {
      if (s <= 0.5f) return d - (1 - 2 * s) * d * (1 - d);
      const float D = d <= 0.25f ? ((16 * d - 12) * d + 4) * d : std::sqrt(d);
      return d + (2 * s - 1) * (D - d);
    }
    case 6: return max_of(s, d);
    case 7: return min_of(s, d);
    default: return s;
  }
}

// 40: a blended over b in linear light, the whole result composited
CORVELIN_VECTOR_CLONES
void blend(const KernelArgs& k, Pixels& out) {
  const int mode = saturating_cast<int>(std::nearbyint(k.p[0][0]));
  for (int i = 0; i < k.n; ++i) {
    const float sa = clamp(k.a->c[3][i], 0, 1);
    if (sa <= 0) {
      pass_through(*k.b, out, i);
      continue;
    }
    const float da = clamp(k.b->c[3][i], 0, 1);
    const Rgb s = each(unpremul(*k.a, i), [](float v) { return std::pow(clamp(v, 0, 1), 2.4f); });
    const Rgb d = each(unpremul(*k.b, i), [](float v) { return std::pow(clamp(v, 0, 1), 2.4f); });
    const float ao = sa + da - sa * da;
    const auto channel = [&](float sc, float dc) {
      const float mixed = clamp(blend_channel(mode, sc, dc), 0, 1);
      const float co = sa * (1 - da) * sc + da * (1 - sa) * dc + sa * da * mixed;
      return std::pow(clamp(co / ao, 0, 1), 1 / 2.4f) * ao;
    };
    put(out, i, {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b)}, ao);
  }
}

}  // namespace

PointKernel point_kernel(Op op) {
  switch (op) {
    case Op::source_over: return source_over;
    case Op::source_in: return source_in_out<true>;
    case Op::source_out: return source_in_out<false>;
    case Op::blend_with_mask: return blend_with_mask<1>;
    case Op::blend_with_alpha_mask: return blend_with_mask<3>;
    case Op::dissolve: return dissolve;
    case Op::multiply: return multiply;
    case Op::maximum: return maximum;
    case Op::color_matrix: return color_matrix;
    case Op::color_invert: return color_invert;
    case Op::color_cube: return color_cube;
    case Op::sharpen: return sharpen;
    case Op::opacity: return opacity;
    case Op::scale_rgb: return scale_rgb;
    case Op::color_adjust: return color_adjust;
    case Op::hsl: return hsl;
    case Op::color_wheels: return color_wheels;
    case Op::vignette: return vignette;
    case Op::srgb_to_working: return srgb_to_working;
    case Op::srgb_to_linear: return srgb_to_linear;
    case Op::linear_to_working: return linear_to_working;
    case Op::blend: return blend;
    default: return nullptr;
  }
}

int point_inputs(Op op) {
  switch (op) {
    case Op::blend_with_mask:
    case Op::blend_with_alpha_mask: return 3;
    case Op::source_over:
    case Op::source_in:
    case Op::source_out:
    case Op::dissolve:
    case Op::multiply:
    case Op::maximum:
    case Op::sharpen:
    case Op::vignette:
    case Op::blend: return 2;
    default: return point_kernel(op) != nullptr ? 1 : 0;
  }
}

}  // namespace corvelin::image
