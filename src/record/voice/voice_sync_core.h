#pragma once
// The voice-follow controller: owns the script, the tuning and the aligner, feeds it recognised words, and
// turns each report into the follow state and the scroll target the worker sends to the prompter helper.
// Lives on the voice-follow worker thread only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter/prompter_messages.h"
#include "record/voice/script_aligner.h"

namespace corvelin::voice {

struct VoiceTarget {
  std::size_t target = 0;  // the word to scroll to
  std::size_t spoken = 0;  // the word the reader has reached
  friend bool operator==(const VoiceTarget&, const VoiceTarget&) = default;
};

struct VoiceSyncTuning {
  double strictness = 0.5;  // 0 to 1 after clamping
  double lookahead_seconds = 0.45;
  bool backtracking = false;
  bool strict_relock = false;
  bool reread_search = false;
  friend bool operator==(const VoiceSyncTuning&, const VoiceSyncTuning&) = default;
};

// A script as the prompter shows it: its text and the lines it was laid out in.
struct VoiceScript {
  std::string text;
  std::vector<std::string> lines;
};

class VoiceSyncCore {
 public:
  void enable(const std::optional<VoiceScript>& script, bool resume, std::size_t position);
  void script_changed(const std::optional<VoiceScript>& script, bool keep, std::size_t position);
  void tuning_changed(const VoiceSyncTuning& tuning, bool keep, std::size_t position);
  void manual_position_changed(std::size_t position);
  void ingest(const std::vector<HeardWord>& words);
  // A stretch of audio: silence feeds the aligner's silence clocks.
  void observe_audio(bool speech, double seconds);

  // The target to send when it differs from the one sent last; none when there is nothing new to send.
  std::optional<std::optional<VoiceTarget>> target_to_send(const std::optional<VoiceTarget>& last_sent) const;

  const std::optional<VoiceTarget>& target() const { return target_; }
  std::optional<prompter::VoiceSyncState> state() const { return state_; }
  double confidence() const { return confidence_; }
  const std::optional<AlignReport>& report() const { return report_; }
  const std::optional<ScriptAligner>& aligner() const { return aligner_; }
  const VoiceSyncTuning& tuning() const { return tuning_; }

 private:
  void rebuild(const VoiceScript& script, bool keep, std::size_t position);
  void recompute_target();
  void drop_script();
  std::size_t clamp_to_script(std::size_t position) const;

  std::optional<VoiceTarget> target_;
  std::optional<ScriptAligner> aligner_;
  std::optional<AlignReport> report_;
  std::optional<VoiceScript> script_;
  VoiceSyncTuning tuning_;
  bool rate_known_ = false;
  double rate_ = 0;
  double confidence_ = 0;
  std::optional<prompter::VoiceSyncState> state_;
};

}  // namespace corvelin::voice
