#pragma once
// The sample layout of uncompressed sound files in the three published containers (RIFF WAVE, Core Audio
// Format, AIFF and AIFF-C), and their frames read as float samples.

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>
#include <variant>
#include <vector>

#include "core/result.h"

namespace corvelin::av::audio {

// How one sample is stored.
struct PcmLayout {
  std::uint32_t bytes = 0;  // 1 to 4 for integers, 4 or 8 for floats
  bool is_float = false;
  bool big_endian = false;
  bool is_unsigned = false;  // 1-byte samples offset by 128 (8-bit WAV)

  // One stored sample (`bytes` long) as a float in -1..1 for integers.
  float sample(std::span<const std::uint8_t> stored) const;

  friend bool operator==(const PcmLayout&, const PcmLayout&) = default;
};

struct PcmFacts {
  PcmLayout layout;
  double sample_rate = 0;
  std::uint32_t channels = 0;  // never 0
  std::uint64_t data_offset = 0;
  std::uint64_t frames = 0;
  std::uint32_t flags = 0;  // Core Audio format flags: 1 float, 2 big-endian, 4 signed integer, 8 packed

  friend bool operator==(const PcmFacts&, const PcmFacts&) = default;
};

// Not a supported container, or one whose layout cannot be used.
struct NotReadable {
  friend bool operator==(const NotReadable&, const NotReadable&) = default;
};
// A CAF holding another format than linear PCM.
struct OtherFormat {
  std::uint32_t code = 0;
  friend bool operator==(const OtherFormat&, const OtherFormat&) = default;
};

// A sample rate that is not a positive finite number.
struct BadRate {
  friend bool operator==(const BadRate&, const BadRate&) = default;
};

using Container = std::variant<PcmFacts, NotReadable, OtherFormat, BadRate>;

// What the file holds; an I/O error only when it cannot be opened or its length read.
Result<Container, std::error_code> read_container(const std::filesystem::path& path);

// Appends up to `count` frames from `first` on (clamped to the file's frames) as interleaved float samples.
Result<void, std::error_code> read_frames(int fd, const PcmFacts& facts, std::uint64_t first, std::uint64_t count,
                                          std::vector<float>& output);

// More channels than this are taken as a lie: one read of 8,192 frames would allocate gigabytes.
inline constexpr std::uint32_t kMostChannels = 256;

}  // namespace corvelin::av::audio
