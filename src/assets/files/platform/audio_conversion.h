#pragma once
// A sound file streamed to 48 kHz float, mono or stereo: measured (peaks every 480 frames and loudness) and,
// when asked, written as a 48 kHz float WAV file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/asset_error.h"
#include "core/result.h"
#include "media/analysis_model/analysis_results.h"
#include "media/io/sound/audio_stream.h"

namespace corvelin {

struct AudioFacts {
  std::int64_t frames = 0;  // in the file's own rate
  double sample_rate = 0;
  std::uint32_t channels = 0;
  bool is_pcm = false;  // linear PCM samples

  friend bool operator==(const AudioFacts&, const AudioFacts&) = default;
};

struct AudioAnalysis {
  std::vector<float> peaks;  // one per 480 output frames
  std::int64_t peaks_per_second = 100;
  double duration = 0;         // seconds: output frames / 48,000
  std::uint32_t channels = 0;  // of the converted sound, 1 or 2
  Loudness loudness;
  bool wrote_file = false;

  friend bool operator==(const AudioAnalysis&, const AudioAnalysis&) = default;
};

// Why a conversion failed: the decoder or the file system refused the source or the output (the caller may then
// decode the source another way), or the library's own error.
struct ConvertFailure {
  struct System {
    std::string message;
    friend bool operator==(const System&, const System&) = default;
  };
  struct Asset {
    AssetError error;
    friend bool operator==(const Asset&, const Asset&) = default;
  };
  std::variant<System, Asset> value;

  friend bool operator==(const ConvertFailure&, const ConvertFailure&) = default;
};

namespace audio_conversion::platform {

inline constexpr double kOutputRate = 48'000;
inline constexpr std::uint32_t kFramesPerPeak = 480;

// The file's first sound track in its own rate and channels, or the reader's sentence.
Result<std::unique_ptr<av::audio::AudioStream>, std::string> open(const std::filesystem::path& path);
// The file's length, rate, channels and whether it holds linear PCM; none when it doesn't open as sound.
std::optional<AudioFacts> facts(const std::filesystem::path& path);
// The conversion. An output file is written beside `output` and takes its name only once complete; any file
// there before is replaced.
Result<AudioAnalysis, ConvertFailure> convert(const std::filesystem::path& source,
                                              const std::optional<std::filesystem::path>& output);

}  // namespace audio_conversion::platform
}  // namespace corvelin
