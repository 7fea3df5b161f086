#pragma once
// Test support: made-up voices for the result checks. Bursts of noise stand in for syllables: their outline (when
// each burst starts, how long and how loud it is) comes from one seed and the noise inside from another, so two
// seeds of noise give a "rebuilt" voice with the same speech and a different waveform.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/auphonic/wav/wav_reader.h"
#include "media/auphonic/wav/wav_writer.h"

namespace corvelin::auphonic::testing {

// A small generator of its own, so every standard library makes the same sounds.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  double between(double lo, double hi) { return lo + (hi - lo) * unit(); }

 private:
  std::uint64_t state_;
};

// `seconds` of mono bursts at `rate`: 60 to 250 ms of noise at 0.05 to 0.4, then 40 to 200 ms of silence.
inline std::vector<float> bursts(double seconds, std::uint32_t rate, std::uint64_t outline_seed = 1,
                                 std::uint64_t noise_seed = 2) {
  const auto total = static_cast<std::size_t>(seconds * rate);
  std::vector<float> out(total, 0.0F);
  Noise outline(outline_seed);
  Noise noise(noise_seed);
  std::size_t at = 0;
  while (at < total) {
    const auto on = static_cast<std::size_t>(outline.between(0.06, 0.25) * rate);
    const auto off = static_cast<std::size_t>(outline.between(0.04, 0.2) * rate);
    const double level = outline.between(0.05, 0.4);
    for (std::size_t i = at; i < std::min(total, at + on); ++i)
      out[i] = static_cast<float>(level * noise.between(-1.0, 1.0));
    at += on + off;
  }
  return out;
}

// The sound `frames` later, as long as before: silence in front, the end cut.
inline std::vector<float> delayed(const std::vector<float>& mono, std::size_t frames) {
  std::vector<float> out(mono.size(), 0.0F);
  if (frames < mono.size())
    std::copy(mono.begin(), mono.end() - static_cast<std::ptrdiff_t>(frames),
              out.begin() + static_cast<std::ptrdiff_t>(frames));
  return out;
}

// Writes interleaved samples as a 24-bit WAV; false when the file could not be made.
inline bool write_wav(const std::filesystem::path& path, const std::vector<float>& samples, std::uint32_t rate = 48'000,
                      std::uint16_t channels = 1) {
  auto writer = WavWriter::create(path, rate, channels);
  if (!writer || !writer->write(samples)) return false;
  return static_cast<bool>(std::move(*writer).finish());
}

// Every interleaved sample of a WAV file; empty when it can't be read.
inline std::vector<float> read_wav(const std::filesystem::path& path) {
  auto reader = WavReader::open(path);
  if (!reader) return {};
  auto samples = reader->read(reader->frames());
  return samples ? std::move(*samples) : std::vector<float>{};
}

}  // namespace corvelin::auphonic::testing
