/*
 * Follows a reader through a script by passing heard words to an aligner and turning its reports
 * into a state and a scroll target. Script and tuning changes go through rebuild, which replaces
 * the aligner, while the measured rate is kept here and so outlives it. Most changes end in
 * recompute_target, which reads the aligner's last report, so the aligner must be up to date
 * before that call.
 */
#include "record/voice/voice_sync_core.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "record/voice/script_word_index.h"

namespace corvelin::voice {

namespace {

constexpr double kIdfFloor = 0.2;
constexpr double kUnmeasuredRate = 2.7;  // words per second before the aligner has measured one
// Reported for a position that was set rather than heard.
constexpr double kRelocatedConfidence = 0.5;

}  // namespace

std::size_t VoiceSyncCore::clamp_to_script(std::size_t position) const {
  const std::size_t n = aligner_ ? aligner_->index().words.size() : 0;
  return n == 0 ? 0 : std::min(position, n - 1);
}

// state_, report_ and the rate stay as they were; enable is what clears the first two.
void VoiceSyncCore::drop_script() {
  aligner_.reset();
  script_.reset();
  target_.reset();
}

// Leaves the target empty even when resuming; a later placement, manual move, or script or tuning
// change fills it. Resuming at position 0 counts as a fresh start.
void VoiceSyncCore::enable(const std::optional<VoiceScript>& script, bool resume, std::size_t position) {
  target_.reset();
  state_.reset();
  report_.reset();
  if (script && !script->lines.empty()) {
    rebuild(*script, resume && position != 0, position);
  } else {
    aligner_.reset();
    script_.reset();
  }
}

void VoiceSyncCore::rebuild(const VoiceScript& script, bool keep, std::size_t position) {
  ScriptWordIndex index = ScriptWordIndex::with_idf_floor(script.lines, kIdfFloor);
  const AlignerConfig config = AlignerConfig::for_strictness(tuning_.strictness, tuning_.backtracking,
                                                             tuning_.strict_relock, tuning_.reread_search);
  ScriptAligner aligner(std::move(index), config);
  if (keep) {
    const std::size_t n = aligner.index().words.size();
    // Clamped against the new index, because aligner_ still holds the previous script here and
    // clamp_to_script would measure that one.
    const std::size_t kept = n == 0 ? 0 : std::min(position, n - 1);
    aligner.relocate(kept, AlignReport{rate_known_, rate_, kept, kRelocatedConfidence, AlignOutcome::moved});
  }
  aligner_ = std::move(aligner);
  script_ = script;
}

void VoiceSyncCore::script_changed(const std::optional<VoiceScript>& script, bool keep, std::size_t position) {
  if (!script || script->lines.empty()) {
    drop_script();
    return;
  }
  // Rebuilding would throw away the aligner's history, so an identical script must stop here.
  if (aligner_ && script_ && script_->text == script->text && script_->lines == script->lines) return;
  // Another text makes old word positions meaningless, so the caller's keep and position are
  // ignored. With the same text in new lines, the aligner's own position wins over the caller's.
  if (script_ && aligner_ && script_->text != script->text) {
    rebuild(*script, false, 0);
  } else if (aligner_) {
    rebuild(*script, true, aligner_->last_report().position);
  } else {
    rebuild(*script, keep, position);
  }
  recompute_target();
}

void VoiceSyncCore::tuning_changed(const VoiceSyncTuning& tuning, bool keep, std::size_t position) {
  tuning_ = tuning;
  if (script_) {
    // rebuild assigns script_, so it gets a copy rather than a reference into that member.
    const VoiceScript script = *script_;
    if (aligner_)
      rebuild(script, true, aligner_->last_report().position);
    else
      rebuild(script, keep, position);
  }
  if (aligner_)
    recompute_target();
  else
    target_.reset();
}

void VoiceSyncCore::manual_position_changed(std::size_t position) {
  if (!aligner_) return;
  const std::size_t kept = clamp_to_script(position);
  const AlignReport report{rate_known_, rate_, kept, kRelocatedConfidence, AlignOutcome::moved};
  aligner_->relocate(kept, report);
  report_ = report;
  confidence_ = kRelocatedConfidence;
  recompute_target();
}

void VoiceSyncCore::recompute_target() {
  const std::size_t n = aligner_ ? aligner_->index().words.size() : 0;
  if (n == 0) {
    target_.reset();
    return;
  }
  const std::size_t last = n - 1;
  const std::size_t p = aligner_->last_report().position;
  const double rate = rate_known_ ? rate_ : kUnmeasuredRate;
  // Halves away from zero; a non-finite or negative lookahead never moves the target behind the reader.
  const double ahead = std::round(rate * tuning_.lookahead_seconds);
  const double wanted = std::isfinite(ahead) ? static_cast<double>(p) + ahead : static_cast<double>(p);
  // Clamped while still a double, since converting a negative or oversized value to size_t is
  // undefined. With 20 words, position 18, rate 4 and lookahead 0.45, 1.8 rounds to 2 and 20
  // becomes 19.
  const double clamped = std::clamp(wanted, 0.0, static_cast<double>(last));
  target_ = VoiceTarget{static_cast<std::size_t>(clamped), std::min(p, last)};
  // Only holding ends here: after a manual move, a lost state stays lost until heard words are
  // placed again, though a target is set.
  if (state_ == prompter::VoiceSyncState::holding) state_ = prompter::VoiceSyncState::tracking;
}

void VoiceSyncCore::ingest(const std::vector<HeardWord>& words) {
  if (words.empty() || !aligner_) return;
  const AlignReport report = aligner_->ingest(words);
  // Copied before the switch because recompute_target uses the rate for its lookahead.
  rate_known_ = report.rate_known;
  rate_ = report.rate;
  confidence_ = report.confidence;
  report_ = report;
  switch (report.outcome) {
    case AlignOutcome::moved:
    case AlignOutcome::jumped_back:
      state_ = prompter::VoiceSyncState::tracking;
      recompute_target();
      break;
    case AlignOutcome::holding:
      state_ = prompter::VoiceSyncState::holding;
      target_.reset();
      break;
    case AlignOutcome::lost:
      state_ = prompter::VoiceSyncState::lost;
      target_.reset();
      break;
  }
}

void VoiceSyncCore::observe_audio(bool speech, double seconds) {
  if (!aligner_ || speech) return;
  aligner_->add_silence(std::max(seconds, 0.0));
}

// The outer optional says whether there is news, the inner one what it is. An empty target_ is
// returned wrapped, telling the caller that the earlier target is gone; a change in spoken alone
// also counts as news.
std::optional<std::optional<VoiceTarget>> VoiceSyncCore::target_to_send(
    const std::optional<VoiceTarget>& last_sent) const {
  if (target_ == last_sent) return std::nullopt;
  return target_;
}

}  // namespace corvelin::voice
