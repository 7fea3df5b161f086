#include "media/auphonic/wav/wav_samples.h"

#include <bit>

namespace corvelin::auphonic {
namespace {

std::uint32_t little_u32(const std::uint8_t* s) {
  return std::uint32_t{s[0]} | std::uint32_t{s[1]} << 8 | std::uint32_t{s[2]} << 16 | std::uint32_t{s[3]} << 24;
}

// Kept free of library calls so that the writer's loop stays tight. Below 2^23 a double holds v + 0.5 exactly,
// so truncating it rounds halves away from zero. The comparisons are false for NaN, which becomes 0.
inline std::int32_t to_pcm24(float sample) {
  double x = static_cast<double>(sample);
  if (!(x == x)) x = 0;
  x = x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : x);
  const double v = x * 8388607.0;
  return static_cast<std::int32_t>(v >= 0 ? v + 0.5 : v - 0.5);
}

}  // namespace

std::uint32_t sample_bytes(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::Unsigned8: return 1;
    case SampleEncoding::Signed16: return 2;
    case SampleEncoding::Signed24: return 3;
    case SampleEncoding::Signed32:
    case SampleEncoding::Float32: return 4;
  }
  return 4;
}

void decode_samples(std::span<const std::uint8_t> bytes, SampleEncoding encoding, std::span<float> out) {
  const std::uint8_t* b = bytes.data();
  const std::size_t count = out.size();
  switch (encoding) {
    case SampleEncoding::Unsigned8:
      for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(int{b[i]} - 128) / 128.0f;
      break;
    case SampleEncoding::Signed16:
      for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::int16_t>(b[2 * i] | b[2 * i + 1] << 8);
        out[i] = static_cast<float>(v) / 32768.0f;
      }
      break;
    case SampleEncoding::Signed24:
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = b + 3 * i;
        // The three bytes in the top of a 32-bit word, shifted back down to extend the sign.
        const auto word =
            static_cast<std::int32_t>(std::uint32_t{s[0]} << 8 | std::uint32_t{s[1]} << 16 | std::uint32_t{s[2]} << 24);
        out[i] = static_cast<float>(word >> 8) / 8388608.0f;
      }
      break;
    case SampleEncoding::Signed32:
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t word = little_u32(b + 4 * i);
        out[i] = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(word)) / 2147483648.0);
      }
      break;
    case SampleEncoding::Float32:
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t word = little_u32(b + 4 * i);
        out[i] = std::bit_cast<float>(word);
      }
      break;
  }
}

std::int32_t pcm24(float sample) { return to_pcm24(sample); }

void encode_pcm24(std::span<const float> samples, std::span<std::uint8_t> out) {
  std::uint8_t* o = out.data();
  for (const float sample : samples) {
    const auto v = static_cast<std::uint32_t>(to_pcm24(sample));
    o[0] = static_cast<std::uint8_t>(v);
    o[1] = static_cast<std::uint8_t>(v >> 8);
    o[2] = static_cast<std::uint8_t>(v >> 16);
    o += 3;
  }
}

}  // namespace corvelin::auphonic
