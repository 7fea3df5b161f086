#pragma once
// Bringing a sound file into the library's one form (48 kHz linear PCM, mono or stereo) while measuring it:
// the system's converter first, and for files it can't read, ffmpeg's decode to a temporary float WAV beside
// the output. Also the two files kept beside every sound asset: its peaks (peaks.bin) and its loudness
// (loudness.json).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "assets/asset_error.h"
#include "assets/files/platform/audio_conversion.h"
#include "core/result.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin {

// Peak values read back from a peaks file.
struct Waveform {
  std::vector<float> peaks;
  std::int64_t peaks_per_second = 100;

  friend bool operator==(const Waveform&, const Waveform&) = default;
};

struct AudioNormaliser {
  // Measures the source and, with `normalised`, writes the converted copy there. With both `normalised` and
  // `ffmpeg`, a source the converter refuses is first decoded by ffmpeg to "decoded-{uuid}.wav" beside the
  // copy; that file never outlives the call.
  static Result<AudioAnalysis, AssetError> normalise(const std::filesystem::path& source,
                                                     const std::optional<std::filesystem::path>& normalised,
                                                     const std::optional<av::ffmpeg::FFmpeg>& ffmpeg);

  // Every whole group of 4 bytes as a little-endian float; trailing bytes are ignored.
  static Result<Waveform, std::error_code> read_peaks(const std::filesystem::path& path, std::int64_t peaks_per_second);

  // The peaks as little-endian floats, in order.
  static std::string peaks_bytes(const std::vector<float>& peaks);
  // The loudness as pretty JSON, every value that is not finite written as -144.
  static std::string loudness_json(const Loudness& loudness);
  // Both through a temporary file and a rename.
  static Result<void, std::error_code> write_peaks(const std::filesystem::path& path, const std::vector<float>& peaks);
  static Result<void, std::error_code> write_loudness(const std::filesystem::path& path, const Loudness& loudness);

  // What silence's loudness is stored as.
  static constexpr double kSilentLoudness = -144.0;
  // Replaces every value that is not finite with kSilentLoudness.
  static Loudness storable(Loudness loudness);
};

}  // namespace corvelin
