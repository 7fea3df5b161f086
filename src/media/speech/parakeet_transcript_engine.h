#pragma once
// The on-device engine: English speech to timed words with the Parakeet TDT model. The sound is read at 16 kHz
// mono, cut into windows of at most 30 s at quiet places, recognised window by window, turned into words on the
// 1/48000 s grid and snapped onto the onsets of the sound. Nothing is kept between calls but the model store's
// records; each call loads its own model over the process's one runtime environment.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/sound/decode/audio_reader.h"
#include "media/speech/parakeet_models.h"
#include "media/speech/transcript_engine.h"

namespace corvelin {

class SpeechRunner;
struct SpeechWindow;

class ParakeetTranscriptEngine final : public TranscriptEngine {
 public:
  static constexpr const char* kId = "parakeet-tdt-0.6b-v2-int8";

  // Reads sound through `sound` when given (tests script it), else through the back end chosen at each call.
  explicit ParakeetTranscriptEngine(ParakeetModels models, std::optional<av::audio::SoundBackend> sound = std::nullopt);

  std::string id() const override { return kId; }

  // Refuses other languages before reading or fetching anything; then gets the model (fetching it when
  // missing), reads and recognises the sound, with progress per window and the job's checkpoint before each.
  Result<Transcript, MediaError> transcribe(const std::filesystem::path& media, std::string_view language,
                                            JobContext& context, std::optional<TimeRange> range) override;

  // The words of one window, snapped onto its onsets; `offset` is the media time of the stream's first sample.
  // Windows under 0.1 s give none without a model call.
  static Result<std::vector<TranscriptWord>, MediaError> window_words(SpeechRunner& runner, const SpeechWindow& window,
                                                                      double offset);
  // The same over 16 kHz mono `samples` whose first sample lies at `base` seconds (0 when not finite).
  static Result<std::vector<TranscriptWord>, MediaError> sound_words(SpeechRunner& runner,
                                                                     std::span<const float> samples, double base);

  // The language as a tag: the text before any "@", with "_" written "-" ("en_US@calendar=x" gives "en-US").
  static std::string bcp47(std::string_view language);

 private:
  ParakeetModels models_;
  std::optional<av::audio::SoundBackend> sound_;
};

}  // namespace corvelin
