#pragma once
// How a sound buffer's samples are stored, and the three conversions every device's buffers go through before
// the converter sees them: stored bytes to 32-bit floats, separate planes to interleaved frames, and any channel
// count to stereo.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace corvelin::record::sound {

enum class SampleFormat : std::uint8_t {
  f32,  // IEEE 32-bit float, little-endian
  i16,  // signed 16-bit integer, little-endian
  i32,  // signed 32-bit integer, little-endian
};

// What a server says about a buffer's samples; only the three formats above are read.
struct SoundEncoding {
  bool is_float = true;
  bool is_signed = false;
  std::uint16_t bits = 32;
  bool big_endian = false;
  friend bool operator==(const SoundEncoding&, const SoundEncoding&) = default;
};

// The format of an encoding, or none for one that isn't read (big-endian, 24-bit, 64-bit float, unsigned...).
std::optional<SampleFormat> sample_format_of(const SoundEncoding& encoding);

// The shape of one buffer.
struct SoundShape {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;  // 0 counts as 1
  bool planar = false;         // one plane per channel rather than interleaved samples
  friend bool operator==(const SoundShape&, const SoundShape&) = default;
};

// The stored samples as floats: floats as they are (a remainder of 1 to 3 bytes ignored), 16-bit integers
// divided by 32768, 32-bit integers by 2^31.
std::vector<float> to_f32(SampleFormat format, std::span<const std::uint8_t> bytes);
// The same into `out` (emptied first), for callers that reuse one list on a real-time thread.
void to_f32_into(SampleFormat format, std::span<const std::uint8_t> bytes, std::vector<float>& out);

// Interleaved samples: for a planar shape, one sample of each of the first max(channels, 1) planes per frame, as
// many frames as the shortest of them holds; otherwise the first plane, which is interleaved already.
std::vector<float> interleave(std::span<const std::vector<float>> planes, SoundShape shape);

// `interleave`, then the down-mix to two channels (for a planar shape, of as many channels as planes were taken).
std::vector<float> to_stereo(std::span<const std::vector<float>> planes, SoundShape shape);

}  // namespace corvelin::record::sound
