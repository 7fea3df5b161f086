#pragma once
// How loud a stretch of a media file's sound is every 10 ms, as a whole and above 4 kHz: the engine's checks of
// cut points look at it to avoid cutting into a word or a hiss.

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/sound/decode/audio_reader.h"

namespace corvelin {

struct SpeechEnergy {
  std::vector<float> levels;       // dB of each 10 ms frame
  std::vector<float> high_levels;  // dB above 4 kHz of each frame, or empty when the sound is under a frame
  double start = 0;                // seconds on the media's timeline of the first frame

  // The sound of `path` from `start` to `end` seconds, read at 32 kHz mono. An empty, reversed or non-finite
  // range gives empty lists without opening the file; reader errors come back unchanged. `backend` stands in for
  // the usual sound back ends.
  static Result<SpeechEnergy, MediaError> read(const std::filesystem::path& path, double start, double end,
                                               std::optional<av::audio::SoundBackend> backend = std::nullopt);

  // The levels of mono `samples` at `sample_rate` whose first sample lies at `start` seconds; a partial last
  // frame is left out. At rates up to about 8.9 kHz nothing lies above 4 kHz: every high level is -120.
  static SpeechEnergy from_samples(std::span<const float> samples, double sample_rate, double start);

  // The samples through a 4 kHz Butterworth high-pass, twice.
  static std::vector<float> high_pass(std::span<const float> samples, double sample_rate);

  friend bool operator==(const SpeechEnergy&, const SpeechEnergy&) = default;
};

}  // namespace corvelin
