#pragma once
// The waveform of a media item's sound: the loudest sample of every 1/rate of a second, kept as "peaks.f32"
// (packed little-endian 32-bit floats) beside its header "waveform.json" in a cache entry's folder. The
// timeline draws it, and the transcript is lined up on the voice it shows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time_range.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

class JobContext;

namespace av::audio {
class AudioReader;
}

// The contents of "waveform.json".
struct WaveformJobHeader {
  std::int64_t version = 1;
  std::int64_t samplesPerSecond = 0;  // peaks a second
  std::int64_t count = 0;             // peaks in the file
  std::string format = "float32le";
  std::string file = "peaks.f32";  // the peaks' file in the same folder
  double sourceSampleRate = 0;     // the rate the sound was read at, in hertz
  std::int64_t sourceChannels = 0;

  // Version 1, "float32le", "peaks.f32" and the given figures.
  static WaveformJobHeader create(std::int64_t samples_per_second, std::int64_t count, std::int64_t source_channels,
                                  double source_sample_rate);

  friend bool operator==(const WaveformJobHeader&, const WaveformJobHeader&) = default;
};

// All seven keys required, the integers as signed 64-bit numbers.
template <>
struct JsonCodec<WaveformJobHeader> {
  static Result<WaveformJobHeader, DecodeError> read(const Json& j);
  static Json write(const WaveformJobHeader& header);
};

struct WaveformPeaks {
  std::vector<float> peaks;  // each 0 to 1; peak i covers [i / rate, (i + 1) / rate) seconds of the range
  std::int64_t samples_per_second = 0;

  friend bool operator==(const WaveformPeaks&, const WaveformPeaks&) = default;
};

struct WaveformJob {
  // Reads the file's sound (its range, when given) at its own rate and channels and writes "waveform.json" and
  // "peaks.f32" into `folder`. Reader errors come back unchanged, write errors as io_error.
  static Result<void, MediaError> run(const std::filesystem::path& source, std::int64_t samples_per_second,
                                      const std::filesystem::path& folder, JobContext& context,
                                      std::optional<TimeRange> range);

  // The stored peaks and their rate; none when the header is missing or bad, its "file" is not a plain name
  // inside the folder, or that file holds fewer than count × 4 bytes.
  static std::optional<WaveformPeaks> read(const std::filesystem::path& folder);

  // The peaks of everything the reader delivers, block by block. Starts with ⌈duration × rate⌉ zero peaks and
  // grows when the reader delivers more; a block is placed by its time less `start_offset` (seconds), and
  // frames before the start are left out. Every 64th block checks for cancellation and reports progress.
  static Result<std::vector<float>, MediaError> measure(av::audio::AudioReader& reader, std::int64_t samples_per_second,
                                                        JobContext& context, double start_offset);

  // "waveform.json", then "peaks.f32"; a failed header write stops before the peaks are written.
  static Result<void, std::error_code> write(const WaveformPeaks& peaks, std::int64_t source_channels,
                                             const std::filesystem::path& folder, double source_sample_rate);
};

}  // namespace corvelin
