#pragma once
// The isolated voice of a media item: "voice.caf" in a cache entry's folder, made by the clean-up the settings'
// voice model names. The two voice-isolation models render here through a pulled isolation unit; the denoiser
// and the de-reverb models hand over to their own jobs, which leave their reports beside the voice.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/analysis_model/analysis_settings.h"
#include "media/io/facts/media_error.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/isolation/voice_isolation_unit.h"

namespace corvelin {

class JobContext;

struct IsolatedVoiceJob {
  // Opens the isolation unit for a render: that many channels at 48 kHz, the high-quality mode or not, pulling
  // its input from `input`.
  using UnitOpener = std::function<Result<std::unique_ptr<av::audio::VoiceIsolationUnit>, MediaError>(
      std::size_t channels, bool high_quality, av::audio::IsolationSource input)>;

  // What a render runs over besides its arguments. Without an opener the noise-suppressor switch chooses,
  // when the unit is opened, between the framed suppressor and the system's isolation unit; without a back end
  // the source is read through the current one.
  struct Seams {
    UnitOpener open;
    std::optional<av::audio::SoundBackend> sound;
  };

  // Frames every render call asks for, and the size of each channel's output buffer.
  static constexpr std::size_t kBlock = 4096;
  // Consecutive not-ready answers tolerated; one more fails the render.
  static constexpr int kStallLimit = 1000;
  // Blocks between a cancellation check and progress report.
  static constexpr std::size_t kReportEvery = 32;
  // Delays in 48 kHz frames assumed for a unit that reports none, by mode.
  static constexpr std::int64_t kNormalLatency = 3665;
  static constexpr std::int64_t kHighQualityLatency = 6360;

  // Writes "voice.caf" for `range` of the source (the whole file without one) into `folder`. The two
  // voice-isolation models render it here; the denoiser runs the denoise job and the two de-reverb models run
  // the de-reverb job without or with denoise, whose reports stay on disk. A model outside the known ones is
  // treated as the denoiser.
  static Result<void, MediaError> run(const std::filesystem::path& source, VoiceModel method,
                                      const std::filesystem::path& folder, JobContext& context,
                                      std::optional<TimeRange> range, const Seams& seams = {});

  // Renders `range` of the source through an isolation unit into the 48 kHz, 16-bit sound file `destination`
  // (replaced if there) with the source's channels limited to two; the high-quality mode for the model
  // highQualityVoice. The unit's delay is dropped at the front and its tail cut at the input's end, and a
  // shortfall of less than a second against the source's duration is made up with silence. Returns the frames
  // written. On failure a partly written destination stays where it is.
  static Result<std::uint64_t, MediaError> render(const std::filesystem::path& source, VoiceModel method,
                                                  const std::filesystem::path& destination, JobContext& context,
                                                  std::optional<TimeRange> range, const Seams& seams = {});

  // The opener a render uses without one: the noise-suppressor switch is read when it is called.
  static Result<std::unique_ptr<av::audio::VoiceIsolationUnit>, MediaError> open_unit(std::size_t channels,
                                                                                      bool high_quality,
                                                                                      av::audio::IsolationSource input);
};

}  // namespace corvelin
