/*
 * Turns a float into half-precision bits by exponent range, testing from the largest down, so each
 * case relies on the earlier ones having returned.
 */
#include "media/image/kernels/half_float.h"

namespace corvelin::image {

std::uint16_t saturated_half_bits(float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFF) return static_cast<std::uint16_t>(sign | (mantissa == 0 ? 0x7C00u : 0x7E00u));
  if (exponent > 142) return static_cast<std::uint16_t>(sign | 0x7BFFu);
  if (exponent >= 113) return static_cast<std::uint16_t>(sign | ((exponent - 112u) << 10) | (mantissa >> 13));
  // The hidden bit becomes explicit: 1.5 × 2^-15 has exponent 112, so 0xC00000 >> 14 gives 0x0300.
  if (exponent >= 102) return static_cast<std::uint16_t>(sign | ((mantissa | 0x800000u) >> (126u - exponent)));
  return sign;
}

}  // namespace corvelin::image
