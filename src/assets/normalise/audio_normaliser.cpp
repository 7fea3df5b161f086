/*
 * Measures a sound and optionally writes a converted copy, and stores the measurements. The
 * platform converter is tried first; if it refuses, ffmpeg decodes the source to a temporary WAV
 * and the converter runs again on that. Peaks are kept as raw 32-bit floats in a fixed byte order
 * and loudness as JSON, and the writers and the reader here must agree on that layout.
 */
#include "assets/normalise/audio_normaliser.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "assets/provider/provider_files.h"
#include "core/files/read_whole_file.h"
#include "core/json/writer.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

std::string sound_name(const fs::path& path) { return path.filename().string(); }

// A system failure has only a message, so it is wrapped with the sound's name. The other
// alternative already holds a finished asset error and is passed on unchanged.
AssetError conversion_error(const ConvertFailure& failure, const std::string& name) {
  if (const auto* system = std::get_if<ConvertFailure::System>(&failure.value))
    return AssetError::normalise(fmt::format("can't decode {}: {}", name, system->message));
  return std::get<ConvertFailure::Asset>(failure.value).error;
}

// The temporary decode is removed however the conversion of it ends.
struct RemovedAfterwards {
  fs::path path;
  // Uses the form of remove that reports through an error code, since a destructor must not throw.
  // A file that ffmpeg never got to create is no error either.
  ~RemovedAfterwards() {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
};

}  // namespace

Result<AudioAnalysis, AssetError> AudioNormaliser::normalise(const fs::path& source,
                                                             const std::optional<fs::path>& normalised,
                                                             const std::optional<av::ffmpeg::FFmpeg>& ffmpeg) {
  const std::string name = sound_name(source);
  auto converted = audio_conversion::platform::convert(source, normalised);
  if (converted) return std::move(converted).value();
  // The fallback needs both: ffmpeg to decode, and an output path because the temporary file goes
  // into its folder. An analysis without output therefore ends with the converter's own error.
  if (!normalised || !ffmpeg) return unexpected(conversion_error(converted.error(), name));

  // Declared before ffmpeg runs, so every return below removes the file, including the one after a
  // failed decode. The fresh identifier keeps two calls working in the same folder from sharing a
  // temporary.
  const RemovedAfterwards decoded{normalised->parent_path() / fmt::format("decoded-{}.wav", new_uuid())};
  // Only local files: a source posing as sound (a playlist, a concat list) must not make ffmpeg open an
  // address or a pipe.
  auto ran = av::ffmpeg::run(*ffmpeg, {"-y", "-v", "error", "-protocol_whitelist", "file", "-i", source.string(), "-vn",
                                       "-ar", "48000", "-c:a", "pcm_f32le", decoded.path.string()});
  if (!ran) return unexpected(AssetError::normalise(fmt::format("can't decode {}: {}", name, ran.error().text())));
  // The second pass does the measuring and writes the copy, so both routes give the same kind of
  // result. ffmpeg is given no channel count, which leaves any mixing down to this step.
  auto second = audio_conversion::platform::convert(decoded.path, normalised);
  // Uses the source's name, so the error doesn't mention a temporary file the user has never seen.
  if (!second) return unexpected(conversion_error(second.error(), name));
  return std::move(second).value();
}

// The file holds no rate, so the caller has to pass the one the peaks were made with.
Result<Waveform, std::error_code> AudioNormaliser::read_peaks(const fs::path& path, std::int64_t peaks_per_second) {
  auto bytes = read_whole_file(path);
  if (!bytes) return unexpected(bytes.error());
  Waveform waveform;
  waveform.peaks_per_second = peaks_per_second;
  waveform.peaks.reserve(bytes->size() / 4);
  // Ten bytes give groups at 0 and 4; the next would need 12, so the last two bytes are ignored.
  for (std::size_t at = 0; at + 4 <= bytes->size(); at += 4) {
    std::uint32_t bits = 0;
    // Goes from the last byte to the first, because the last is the most significant: 00 00 00 3F
    // becomes 0x3F000000, which is 0.5. The cast to an unsigned byte stops values above 0x7F from
    // being sign-extended over the bits already gathered.
    for (int i = 3; i >= 0; --i)
      bits = (bits << 8) | static_cast<std::uint8_t>((*bytes)[at + static_cast<std::size_t>(i)]);
    waveform.peaks.push_back(std::bit_cast<float>(bits));
  }
  return waveform;
}

std::string AudioNormaliser::peaks_bytes(const std::vector<float>& peaks) {
  std::string bytes;
  bytes.reserve(peaks.size() * 4);
  for (const float peak : peaks) {
    const auto bits = std::bit_cast<std::uint32_t>(peak);
    // Lowest byte first by shifting, so the file is the same on any host: 1.0 is 0x3F800000 and is
    // written as 00 00 80 3F.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  }
  return bytes;
}

// Works on its own copy. JSON has no way to write infinity or NaN, so both become the silence
// floor while finite values pass through untouched.
Loudness AudioNormaliser::storable(Loudness loudness) {
  for (double* value : {&loudness.integratedLUFS, &loudness.truePeakDBTP, &loudness.loudnessRange})
    if (!std::isfinite(*value)) *value = kSilentLoudness;
  return loudness;
}

std::string AudioNormaliser::loudness_json(const Loudness& loudness) { return to_pretty(to_json(storable(loudness))); }

Result<void, std::error_code> AudioNormaliser::write_peaks(const fs::path& path, const std::vector<float>& peaks) {
  return write_atomic(path, peaks_bytes(peaks));
}

Result<void, std::error_code> AudioNormaliser::write_loudness(const fs::path& path, const Loudness& loudness) {
  return write_atomic(path, loudness_json(loudness));
}

}  // namespace corvelin
