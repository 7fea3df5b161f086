#include "media/image/kernels/half_float.h"

namespace corvelin::image {

std::uint16_t half_bits(float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(half_store(v));
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
  if (exponent == 0) return sign;  // zero: half_store flushed everything smaller than a normal half
  return static_cast<std::uint16_t>(sign | ((exponent - 112u) << 10) | (mantissa >> 13));
}

std::uint16_t saturated_half_bits(float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFF) return static_cast<std::uint16_t>(sign | (mantissa == 0 ? 0x7C00u : 0x7E00u));
  if (exponent > 142) return static_cast<std::uint16_t>(sign | 0x7BFFu);
  if (exponent >= 113) return static_cast<std::uint16_t>(sign | ((exponent - 112u) << 10) | (mantissa >> 13));
  if (exponent >= 102) return static_cast<std::uint16_t>(sign | ((mantissa | 0x800000u) >> (126u - exponent)));
  return sign;
}

float from_half_bits(std::uint16_t h) {
  const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1Fu;
  const std::uint32_t mantissa = h & 0x3FFu;
  if (exponent == 0x1F) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
  if (exponent != 0) return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
  const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);  // subnormal half
  return sign != 0 ? -magnitude : magnitude;
}

}  // namespace corvelin::image
