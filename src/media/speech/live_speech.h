#pragma once
// Speech recognised while it is being said, for the prompter's voice follow: the speech model re-runs over a
// short sliding window of recent sound every quarter second while someone speaks, and each word is handed out
// once, as soon as it is stable: when two consecutive runs see it at the same place, when it ended long enough
// ago, or when the speaker paused after it. A word handed out is never handed out again or taken back.
//
// The stream clock counts pushed samples only (16 kHz mono, 0 at the first pushed sample), so gaps in the
// microphone's sound shorten it. After each decision the buffer holds at most about 9 s of sound.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

class SpeechRunner;

// A recognised word; seconds on the stream clock, or from the first sample a model was given.
struct LiveSpeechWord {
  std::string text;
  double start = 0;
  double end = 0;

  friend bool operator==(const LiveSpeechWord&, const LiveSpeechWord&) = default;
};

// What live recognition needs of a speech model: the words of 16 kHz mono sound, timed from its first sample.
class LiveSpeechModel {
 public:
  virtual ~LiveSpeechModel() = default;
  virtual Result<std::vector<LiveSpeechWord>, MediaError> words(std::span<const float> samples) = 0;
};

// The Parakeet model, loaded once for as long as voice follow runs.
class ParakeetLiveModel final : public LiveSpeechModel {
 public:
  // Loads the model folder over the process's runtime environment with `threads` (at least 1) threads inside an
  // operation and one across them.
  static Result<ParakeetLiveModel, MediaError> load(const std::filesystem::path& folder, std::uint32_t threads);

  explicit ParakeetLiveModel(std::unique_ptr<SpeechRunner> runner);
  ParakeetLiveModel(ParakeetLiveModel&&) noexcept;
  ParakeetLiveModel& operator=(ParakeetLiveModel&&) noexcept;
  ~ParakeetLiveModel() override;

  // No words, without a model call, for under 0.1 s of sound; otherwise the words snapped onto their onsets.
  Result<std::vector<LiveSpeechWord>, MediaError> words(std::span<const float> samples) override;

 private:
  std::unique_ptr<SpeechRunner> runner_;
};

class LiveSpeech {
 public:
  static constexpr std::uint32_t kRate = 16000;

  // One successful model run: when it ran (stream seconds), how much sound it saw, and how long the model took.
  struct Run {
    double at = 0;
    double window = 0;
    double took = 0;
  };

  explicit LiveSpeech(std::unique_ptr<LiveSpeechModel> model);

  // Takes a chunk of 16 kHz mono sound and whether it was voiced; gives the words this made stable, in time order
  // (usually none). May run the model on the caller's thread.
  std::vector<LiveSpeechWord> push(std::span<const float> samples, bool voiced);

  // Samples pushed so far.
  std::uint64_t pushed() const { return total_; }
  // The run log; the caller reads it and empties it when it grows long.
  std::vector<Run>& runs() { return runs_; }
  // Words of the last run still waiting for confirmation.
  const std::vector<LiveSpeechWord>& pending() const { return pending_; }
  // Samples of recent sound held.
  std::size_t held() const { return samples_.size(); }

 private:
  std::vector<LiveSpeechWord> run(double now);
  void trim();
  double seconds(std::uint64_t samples) const { return static_cast<double>(samples) / kRate; }
  // A stream time as an absolute sample position, never before the first sample still held.
  std::uint64_t position(double seconds) const;

  std::unique_ptr<LiveSpeechModel> model_;
  std::vector<float> samples_;
  std::vector<LiveSpeechWord> pending_;
  std::vector<Run> runs_;
  std::optional<LiveSpeechWord> last_word_;
  std::uint64_t dropped_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t last_run_total_ = 0;
  double emitted_end_ = 0;
  double last_voice_ = -std::numeric_limits<double>::infinity();
};

// Whether two words are the same text: only their letters and digits, of any script, full Unicode lower-cased.
bool same_text(std::string_view a, std::string_view b);

}  // namespace corvelin
