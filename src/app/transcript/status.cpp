/*
 * Finds out which media still lack a transcript and turns the result into one line of text.
 * check() gathers the media, asks the analysis for their states and collects transcripts not yet
 * delivered; Note::of ranks what it found into a single note, and text() words it. The delivered
 * map is only read here, so the caller has to record each delivery before the next check, or the
 * same transcript comes again.
 */
#include "app/transcript/status.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "api/ops/transcript/transcript_tools.h"
#include "core/model/project.h"

namespace corvelin::app::transcript {
namespace {

using State = MediaAnalysisResultState;

// Answers straight from the real analysis and shares its ownership, so the analysis lives at least
// as long as a check that uses it.
class FacadeAnalysis final : public TranscriptAnalysis {
 public:
  explicit FacadeAnalysis(std::shared_ptr<MediaAnalysis> analysis) : analysis_(std::move(analysis)) {}
  std::vector<AnalysisNeedsNeed> needs(const Project& project) const override {
    return AnalysisNeeds::needs(project, analysis_->settings());
  }
  State state(AnalysisKind kind, const MediaItem& item) const override { return analysis_->state(kind, item); }
  std::optional<Transcript> made_transcript(const MediaItem& item) const override {
    return analysis_->made_transcript(item);
  }
  bool model_installed() const override { return analysis_->parakeet_models().is_installed(); }

 private:
  std::shared_ptr<MediaAnalysis> analysis_;
};

// The media shown by clips on the speech tracks that play and are heard.
std::set<std::string> speech_media(const Project& project) {
  // A set, because several clips can show the same media.
  std::set<std::string> out;
  for (const Track* track : transcript_tools::speech_tracks(project))
    for (const Clip& clip : track->clips) {
      if (!clip.enabled || clip.freezeFrame || (clip.audio && clip.audio->muted)) continue;
      if (const MediaContent* media = clip.content.as_media()) out.insert(media->mediaID);
    }
  return out;
}

// The note once no work is left. Words win; without them, a clip count above zero means there was
// something to listen to, and zero means there was nothing on a speech track.
Note settled(const Words& words) {
  if (!words.words.empty()) return Note{Note::Quiet{}};
  if (words.clips > 0) return Note{Note::NoSpeech{}};
  return Note{Note::NoSpeechTrack{}};
}

std::uint32_t percent_of(double progress) {
  // Written as a negated comparison because NaN fails every comparison, and rounding NaN to an
  // integer gives no usable value.
  if (!(progress >= 0)) progress = 0;  // NaN too
  progress = std::min(progress, 1.0);
  return static_cast<std::uint32_t>(std::lround(progress * 100));
}

}  // namespace

std::shared_ptr<const TranscriptAnalysis> analysis_of(std::shared_ptr<MediaAnalysis> analysis) {
  return std::make_shared<FacadeAnalysis>(std::move(analysis));
}

Check check(const Project& project, const TranscriptAnalysis& analysis, const Delivered& delivered) {
  // The set merges media wanted by both sources and hands them out in ascending order, which the
  // states list promises.
  std::set<std::string> ids;
  for (const AnalysisNeedsNeed& need : analysis.needs(project))
    if (need.kind == AnalysisKind::transcript) ids.insert(need.media_id);
  const std::set<std::string> speech = speech_media(project);
  // Media heard on a speech track counts even if the analysis doesn't list it as needed.
  ids.insert(speech.begin(), speech.end());

  Check out;
  for (const std::string& id : ids) {
    const MediaItem* item = project.media_item(id);
    if (item == nullptr) continue;
    State state = analysis.state(AnalysisKind::transcript, *item);
    // Left out of the states altogether: an entry that can never become Ready would keep the
    // project from ever counting as done.
    if (state.is<State::NotApplicable>()) continue;
    if (state.is<State::Ready>() && speech.contains(id)) {
      const bool waveform_done = analysis.state(AnalysisKind::waveform, *item).is<State::Ready>();
      const auto had = delivered.find(id);
      // A transcript goes out at most twice: once when it is ready, and again when the waveform
      // has finished since. For example, a first delivery without the waveform is stored as false,
      // so it is skipped until waveform_done turns true and then sent once more.
      const bool skip = had != delivered.end() && (had->second || !waveform_done);
      if (!skip) {
        // If the analysis has none to give, nothing is delivered and the caller has nothing to
        // record, so a later check asks again.
        if (std::optional<Transcript> made = analysis.made_transcript(*item))
          out.transcripts.push_back(Delivery{id, std::make_shared<const Transcript>(std::move(*made)), waveform_done});
      }
    }
    out.states.emplace_back(id, std::move(state));
  }
  const bool all_done = std::all_of(out.states.begin(), out.states.end(),
                                    [](const auto& entry) { return entry.second.template is<State::Ready>(); });
  // The model only matters while something is unfinished. With no states at all, all_done is true
  // as well.
  out.installed = all_done || analysis.model_installed();
  return out;
}

// The order of the tests is the ranking: a download hides everything, then a missing check,
// finished work, a missing model, work in progress, and last a failure.
Note Note::of(const std::optional<Check>& check, const Words& words, const std::optional<Download>& download) {
  if (download) return Note{Downloading{download->percent}};
  if (!check) return Note{Looking{}};
  const auto& states = check->states;
  const auto all = [&](auto&& pred) { return std::all_of(states.begin(), states.end(), pred); };
  const auto any = [&](auto&& pred) { return std::any_of(states.begin(), states.end(), pred); };
  // Also true for an empty list, so a project with nothing to transcribe never asks for the model.
  if (all([](const auto& s) { return s.second.template is<State::Ready>(); })) return settled(words);
  if (!check->installed) return Note{NoModel{}};
  const auto waiting = [](const auto& s) {
    return s.second.template is<State::NotStarted>() || s.second.template is<State::Queued>() ||
           s.second.template is<State::Running>();
  };
  // Work still waiting hides failures until the queue is empty.
  if (any(waiting)) {
    Transcribing note;
    note.total = states.size();
    note.done = static_cast<std::size_t>(std::count_if(
        states.begin(), states.end(), [](const auto& s) { return s.second.template is<State::Ready>(); }));
    // Only the first running item in media id order sets the percent; if all are merely queued it
    // stays 0.
    for (const auto& [id, state] : states)
      if (const auto* running = std::get_if<State::Running>(&state.value)) {
        note.percent = percent_of(running->progress);
        break;
      }
    return Note{note};
  }
  // Nothing is waiting any more, so the first failure in media id order speaks for all.
  for (const auto& [id, state] : states) {
    if (const auto* failed = std::get_if<State::Failed>(&state.value)) return Note{Failed{failed->message}};
    if (state.is<State::Unavailable>()) return Note{Failed{"a file can't be read"}};
  }
  return settled(words);
}

std::string Note::text() const {
  struct Visit {
    std::string operator()(const Quiet&) const { return {}; }
    std::string operator()(const Looking&) const { return "Looking for transcripts\u2026"; }
    std::string operator()(const NoSpeechTrack&) const { return "Nothing on a speech track, so no words to show."; }
    std::string operator()(const NoSpeech&) const { return "No speech found in the transcripts."; }
    std::string operator()(const NoModel&) const {
      return fmt::format("No speech model yet, so no transcripts. Get it ({} MB)\u2026", model_megabytes);
    }
    std::string operator()(const Downloading& d) const {
      if (!d.percent) return "Downloading the speech model\u2026";
      return fmt::format("Downloading the speech model\u2026 {}%", *d.percent);
    }
    std::string operator()(const Transcribing& t) const {
      // A single item needs no count. Otherwise done + 1 is the item being worked on, and it can't
      // exceed the total because this note is made only while at least one item isn't ready.
      if (t.total < 2) return fmt::format("Transcribing\u2026 {}%", t.percent);
      return fmt::format("Transcribing {} of {}\u2026 {}%", t.done + 1, t.total, t.percent);
    }
    std::string operator()(const Failed& f) const { return "The transcripts failed: " + f.message; }
  };
  // Visit needs an overload for each kind of note, so a new kind without a text fails to compile.
  return std::visit(Visit{}, value);
}

}  // namespace corvelin::app::transcript
