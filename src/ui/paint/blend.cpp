#include "ui/paint/blend.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CORVELIN_BLEND_AVX2 1
#endif

namespace corvelin::ui::blend {
namespace {

#if defined(__SSE2__)
// Per 16-bit lane: x / 255, rounded, for x up to 255 × 255.
inline __m128i div_255(__m128i x) {
  const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Four pixels at a time, each channel widened to 16 bits: x × a / 255, rounded, per lane.
inline __m128i mul_255(__m128i x, __m128i a) { return div_255(_mm_mullo_epi16(x, a)); }

// Each pixel's alpha lane copied into its four lanes.
inline __m128i alphas(__m128i x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF); }

// Premultiplied source lanes over destination lanes, 16 bits each.
inline __m128i over_lanes(__m128i s, __m128i d) {
  return _mm_add_epi16(s, mul_255(d, _mm_sub_epi16(_mm_set1_epi16(255), alphas(s))));
}

// Four coverage bytes, each repeated over the four bytes of its pixel.
inline __m128i coverage_of(std::uint32_t four) {
  __m128i c = _mm_cvtsi32_si128(static_cast<int>(four));
  c = _mm_unpacklo_epi8(c, c);
  return _mm_unpacklo_epi16(c, c);
}
#endif

#if defined(CORVELIN_BLEND_AVX2)
// The build targets processors without AVX2; where the one running has it, coverage is blended eight pixels
// at a time by the same arithmetic as the four-pixel path, so the pixels come out the same either way.
bool has_avx2() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return yes;
}

#define CORVELIN_AVX2 __attribute__((target("avx2")))

CORVELIN_AVX2 inline __m256i div_255_wide(__m256i x) {
  const __m256i t = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

CORVELIN_AVX2 inline __m256i mul_255_wide(__m256i x, __m256i a) { return div_255_wide(_mm256_mullo_epi16(x, a)); }

CORVELIN_AVX2 inline __m256i over_lanes_wide(__m256i s, __m256i d) {
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
  return _mm256_add_epi16(s, mul_255_wide(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
}

// Groups of eight pixels from the span's start, for as many whole groups as there are; returns how many
// pixels were done. Groups wholly uncovered are left alone; a group part uncovered blends those pixels with
// coverage 0, which gives them back unchanged.
CORVELIN_AVX2 int coverage_span_wide(std::uint32_t* dst, const std::uint8_t* coverage, int count, std::uint32_t src,
                                     bool opaque) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i source = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(src)), zero);
  const __m256i solid = _mm256_set1_epi32(static_cast<int>(src));
  const __m256i full = _mm256_set1_epi16(255);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, coverage + i, 8);
    if (eight == 0) continue;
    auto* out = reinterpret_cast<__m256i*>(dst + i);
    if (opaque && eight == ~std::uint64_t{0}) {
      _mm256_storeu_si256(out, solid);
      continue;
    }
    // Each coverage byte over the four bytes of its pixel, pixels 0 to 3 in the low half, 4 to 7 in the high.
    __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(eight));
    bytes = _mm_unpacklo_epi8(bytes, bytes);
    const __m256i c = _mm256_set_m128i(_mm_unpackhi_epi16(bytes, bytes), _mm_unpacklo_epi16(bytes, bytes));
    const __m256i c_lo = _mm256_unpacklo_epi8(c, zero);
    const __m256i c_hi = _mm256_unpackhi_epi8(c, zero);
    const __m256i d = _mm256_loadu_si256(out);
    const __m256i d_lo = _mm256_unpacklo_epi8(d, zero);
    const __m256i d_hi = _mm256_unpackhi_epi8(d, zero);
    __m256i lo;
    __m256i hi;
    if (opaque) {
      lo = div_255_wide(
          _mm256_add_epi16(_mm256_mullo_epi16(d_lo, _mm256_sub_epi16(full, c_lo)), _mm256_mullo_epi16(source, c_lo)));
      hi = div_255_wide(
          _mm256_add_epi16(_mm256_mullo_epi16(d_hi, _mm256_sub_epi16(full, c_hi)), _mm256_mullo_epi16(source, c_hi)));
    } else {
      lo = over_lanes_wide(mul_255_wide(source, c_lo), d_lo);
      hi = over_lanes_wide(mul_255_wide(source, c_hi), d_hi);
    }
    _mm256_storeu_si256(out, _mm256_packus_epi16(lo, hi));
  }
  return i;
}

#undef CORVELIN_AVX2
#endif

}  // namespace

void fill(std::uint32_t* dst, int count, std::uint32_t value) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(value));
  for (; i + 16 <= count; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), four);
  }
  for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), four);
#endif
  for (; i < count; ++i) dst[i] = value;
}

void span(std::uint32_t* dst, int count, std::uint32_t src) {
  if (count <= 0 || src == 0) return;
  if ((src >> 24) == 255u) {
    fill(dst, count, src);
    return;
  }
  const std::uint32_t keep = 255u - (src >> 24);
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i source = _mm_set1_epi32(static_cast<int>(src));
  const __m128i factor = _mm_set1_epi16(static_cast<short>(keep));
  for (; i + 4 <= count; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i lo = mul_255(_mm_unpacklo_epi8(d, zero), factor);
    const __m128i hi = mul_255(_mm_unpackhi_epi8(d, zero), factor);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi8(_mm_packus_epi16(lo, hi), source));
  }
#endif
  for (; i < count; ++i) dst[i] = src + byte_mul(dst[i], keep);
}

namespace {

// Puts one colour down through coverage; made once for a span or a box, so its constants are set once.
class CoverageBlender {
 public:
  explicit CoverageBlender(std::uint32_t src) : src_(src), opaque_((src >> 24) == 255u) {
#if defined(__SSE2__)
    source_ = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(src)), _mm_setzero_si128());
#endif
  }

  void span(std::uint32_t* dst, const std::uint8_t* coverage, int count) const {
    int i = 0;
#if defined(CORVELIN_BLEND_AVX2)
    if (count >= 8 && has_avx2()) i = coverage_span_wide(dst, coverage, count, src_, opaque_);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
      std::uint32_t four;
      std::memcpy(&four, coverage + i, 4);
      if (four != 0) blend_four(dst + i, four);
    }
#endif
    for (; i < count; ++i) {
      const std::uint32_t c = coverage[i];
      if (c == 0) continue;
      const std::uint32_t s = c == 255u ? src_ : byte_mul(src_, c);
      dst[i] = s + byte_mul(dst[i], 255u - (s >> 24));
    }
  }

 private:
#if defined(__SSE2__)
  void blend_four(std::uint32_t* dst, std::uint32_t four) const {
    if (opaque_ && four == 0xFFFFFFFFu) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_set1_epi32(static_cast<int>(src_)));
      return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = coverage_of(four);
    const __m128i c_lo = _mm_unpacklo_epi8(c, zero);
    const __m128i c_hi = _mm_unpackhi_epi8(c, zero);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i d_lo = _mm_unpacklo_epi8(d, zero);
    const __m128i d_hi = _mm_unpackhi_epi8(d, zero);
    __m128i lo;
    __m128i hi;
    if (opaque_) {
      // An opaque colour: the pixel moves towards it by the coverage, (d × (255 - c) + s × c) / 255.
      const __m128i full = _mm_set1_epi16(255);
      lo = div_255(_mm_add_epi16(_mm_mullo_epi16(d_lo, _mm_sub_epi16(full, c_lo)), _mm_mullo_epi16(source_, c_lo)));
      hi = div_255(_mm_add_epi16(_mm_mullo_epi16(d_hi, _mm_sub_epi16(full, c_hi)), _mm_mullo_epi16(source_, c_hi)));
    } else {
      lo = over_lanes(mul_255(source_, c_lo), d_lo);
      hi = over_lanes(mul_255(source_, c_hi), d_hi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(lo, hi));
  }

  __m128i source_;
#endif
  std::uint32_t src_;
  bool opaque_;
};

}  // namespace

void masked_span(std::uint32_t* dst, const std::uint8_t* coverage, int count, std::uint32_t src) {
  if (count <= 0 || src == 0) return;
  CoverageBlender(src).span(dst, coverage, count);
}

void masked_rect(const PixelTarget& target, const PixelRect& clip, const PixelRect& box, const std::uint8_t* coverage,
                 int stride, std::uint32_t src) {
  const PixelRect area = box.intersect(clip);
  if (area.empty() || src == 0) return;
  const int skip = area.x0 - box.x0;
  // The padding covers nothing, so the pixels under it keep their values.
  const int count = skip == 0 && box.x0 + stride <= clip.x1 ? stride : area.width();
  const CoverageBlender blender(src);
  for (int y = area.y0; y < area.y1; ++y) {
    blender.span(target.row(y) + area.x0, coverage + static_cast<std::ptrdiff_t>(y - box.y0) * stride + skip, count);
  }
}

void pixels_span(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint32_t alpha,
                 const std::uint8_t* coverage) {
  if (count <= 0 || alpha == 0) return;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i scale = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Opaque pixels drawn whole simply replace what was there.
    if (coverage == nullptr && alpha == 255u &&
        _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, opaque), opaque)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
      continue;
    }
    __m128i s_lo = _mm_unpacklo_epi8(s, zero);
    __m128i s_hi = _mm_unpackhi_epi8(s, zero);
    if (coverage != nullptr) {
      std::uint32_t four;
      std::memcpy(&four, coverage + i, 4);
      if (four == 0) continue;
      const __m128i c = coverage_of(four);
      s_lo = mul_255(s_lo, _mm_unpacklo_epi8(c, zero));
      s_hi = mul_255(s_hi, _mm_unpackhi_epi8(c, zero));
    }
    if (alpha != 255u) {
      s_lo = mul_255(s_lo, scale);
      s_hi = mul_255(s_hi, scale);
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i out =
        _mm_packus_epi16(over_lanes(s_lo, _mm_unpacklo_epi8(d, zero)), over_lanes(s_hi, _mm_unpackhi_epi8(d, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
#endif
  for (; i < count; ++i) {
    std::uint32_t s = src[i];
    if (coverage != nullptr) s = byte_mul(s, coverage[i]);
    if (alpha != 255u) s = byte_mul(s, alpha);
    if (s != 0) dst[i] = over(s, dst[i]);
  }
}

void pixels_rect(const PixelTarget& target, const PixelRect& clip, const PixelRect& box, const std::uint32_t* pixels,
                 int stride, std::uint32_t alpha) {
  const PixelRect area = box.intersect(clip);
  if (area.empty()) return;
  for (int y = area.y0; y < area.y1; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y - box.y0) * stride + (area.x0 - box.x0);
    pixels_span(target.row(y) + area.x0, row, area.width(), alpha);
  }
}

}  // namespace corvelin::ui::blend
