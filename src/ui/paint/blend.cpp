#include "ui/paint/blend.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvelin::ui::blend {
namespace {

#if defined(__SSE2__)
// Four pixels at a time, each channel widened to 16 bits: x × a / 255, rounded, per lane.
inline __m128i mul_255(__m128i x, __m128i a) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Each pixel's alpha lane copied into its four lanes.
inline __m128i alphas(__m128i x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF); }
#endif

}  // namespace

void span(std::uint32_t* dst, int count, std::uint32_t src) {
  if (count <= 0 || src == 0) return;
  if ((src >> 24) == 255u) {
    std::fill_n(dst, count, src);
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

void masked_span(std::uint32_t* dst, const std::uint8_t* coverage, int count, std::uint32_t src) {
  if (count <= 0 || src == 0) return;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(src)), zero);
  for (; i + 4 <= count; i += 4) {
    std::uint32_t four;
    std::memcpy(&four, coverage + i, 4);
    if (four == 0) continue;
    __m128i c = _mm_cvtsi32_si128(static_cast<int>(four));
    c = _mm_unpacklo_epi8(c, c);
    c = _mm_unpacklo_epi16(c, c);  // each coverage byte four times
    const __m128i s_lo = mul_255(source, _mm_unpacklo_epi8(c, zero));
    const __m128i s_hi = mul_255(source, _mm_unpackhi_epi8(c, zero));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i lo = _mm_add_epi16(s_lo, mul_255(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, alphas(s_lo))));
    const __m128i hi = _mm_add_epi16(s_hi, mul_255(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, alphas(s_hi))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < count; ++i) {
    const std::uint32_t c = coverage[i];
    if (c == 0) continue;
    const std::uint32_t s = c == 255u ? src : byte_mul(src, c);
    dst[i] = s + byte_mul(dst[i], 255u - (s >> 24));
  }
}

}  // namespace corvelin::ui::blend
