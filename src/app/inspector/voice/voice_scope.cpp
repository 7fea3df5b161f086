/*
 * Decides whose voice chain an edit or a read-out is about. folded() is the base: has_own,
 * following and track_chain each build on its answer, so they agree on which clips belong to the
 * track's chain. Scope collects tracks and clips from a selection or the whole project, and fill()
 * hands them on as ids in Targets. Scopes and clip lists hold plain pointers into the project, so
 * they must not outlive it or a change to its tracks or clips.
 */
#include "app/inspector/voice/voice_scope.h"

#include <algorithm>
#include <compare>

#include "app/inspector/edit_blocks.h"
#include "app/inspector/targets.h"
#include "core/editing/audio_levels.h"
#include "core/json/enum_words.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::voice {
namespace {

// Both branches are lvalues of one type, so the returned reference is never to a temporary; the
// static empty value stands in for clips without audio.
const std::optional<VoiceChain>& own_chain(const Clip& clip) {
  static const std::optional<VoiceChain> none;
  return clip.audio ? clip.audio->voiceChain : none;
}

// One enabled automatic denoise step whose settings are at most its expander threshold.
bool older_clean_up(const VoiceChain& chain) {
  if (chain.steps.size() != 1) return false;
  const VoiceStep& step = chain.steps.front();
  if (step.type != VoiceStepKind::denoise || !step.enabled ||
      !std::holds_alternative<VoiceStrength::Automatic>(step.strength.value))
    return false;
  // True for an empty settings map as well, so a clean-up with no threshold qualifies.
  return std::all_of(step.params.begin(), step.params.end(),
                     [](const auto& param) { return param.first == "expanderThreshold"; });
}

template <class T>
void add_once(std::vector<T>& list, T item) {
  // The linear search keeps first-seen order, which sets the order of names in words() and of
  // requests.
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

std::optional<Folded> folded(const Track& track) {
  if (track.voiceChain) return std::nullopt;
  Folded out;
  std::vector<double> thresholds;
  for (const Clip& clip : track.clips) {
    const std::optional<VoiceChain>& chain = own_chain(clip);
    // A clip without a chain neither blocks folding nor is listed as carrying the shared chain.
    if (!chain) continue;
    // One clip with a different chain ends folding for the whole track, even if earlier clips
    // qualified.
    if (!older_clean_up(*chain)) return std::nullopt;
    // Listed before its threshold is read, so a clip without one still folds and there may be
    // fewer thresholds than clips.
    out.clips.push_back(clip.id);
    const auto found = chain->steps.front().params.find("expanderThreshold");
    if (found != chain->steps.front().params.end())
      if (const double* v = found->second.as_number()) thresholds.push_back(*v);
  }
  if (out.clips.empty()) return std::nullopt;
  // strong_order is a total order even with NaN, where a plain < would break what std::sort
  // requires.
  std::sort(thresholds.begin(), thresholds.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
  // Index size / 2 gives the middle of an odd count and the upper middle of an even one: -50, -44,
  // -40 gives -44, and -50, -40 gives -40.
  out.chain = VoiceChain::denoise(thresholds.empty() ? std::nullopt : std::optional(thresholds[thresholds.size() / 2]));
  out.chain.steps.front().strength = VoiceStrength::automatic();
  return out;
}

bool has_own(const Track& track, const Clip& clip) {
  if (!own_chain(clip)) return false;
  const std::optional<Folded> shared = folded(track);
  return !shared || std::find(shared->clips.begin(), shared->clips.end(), clip.id) == shared->clips.end();
}

// Folds once for the whole track, where calling has_own per clip would rescan the track for each.
std::vector<const Clip*> following(const Track& track) {
  const std::optional<Folded> shared = folded(track);
  std::vector<const Clip*> out;
  for (const Clip& clip : track.clips)
    if (!own_chain(clip) ||
        (shared && std::find(shared->clips.begin(), shared->clips.end(), clip.id) != shared->clips.end()))
      out.push_back(&clip);
  return out;
}

std::optional<VoiceChain> track_chain(const Track& track) {
  if (track.voiceChain) return track.voiceChain;
  if (std::optional<Folded> shared = folded(track)) return std::move(shared->chain);
  return std::nullopt;
}

Scope Scope::selection(const Project& project, const std::vector<std::string>& picked) {
  Scope scope;
  for (const std::string& id : picked) {
    const Track* track = project.track_containing_clip(id);
    // Ids that are unknown or lie on other kinds of track are dropped silently, so the scope can
    // come out empty.
    if (!track || !audio_levels::is_speech_track(*track)) continue;
    const auto clip = std::find_if(track->clips.begin(), track->clips.end(), [&](const Clip& c) { return c.id == id; });
    if (clip == track->clips.end()) continue;
    scope.picked.emplace_back(track, &*clip);
    add_once(scope.tracks, track);
  }
  // A single pick that follows its track leaves `clips` empty, and the edit then covers the whole
  // tracks in `tracks`.
  if (!scope.picked.empty() &&
      std::all_of(scope.picked.begin(), scope.picked.end(), [](const auto& p) { return has_own(*p.first, *p.second); }))
    for (const auto& pair : scope.picked) scope.clips.push_back(pair.second);
  return scope;
}

Scope Scope::tracks_of(const Project& project) {
  Scope scope;
  for (const auto& [track, clip] : audio_levels::speech_clips(project))
    if (!track->locked) add_once(scope.tracks, track);
  return scope;
}

// Appends without clearing, so the targets should start empty. Tracks are written even when clips
// are set; requests() and scope_has_step look at the clips first.
void Scope::fill(Targets& targets) const {
  for (const Track* track : tracks) targets.voice_tracks.push_back(track->id);
  for (const Clip* clip : clips) targets.voice_clips.push_back(clip->id);
  for (const auto& pair : picked) targets.picked.push_back(pair.second->id);
}

std::string Scope::words() const {
  if (clips.size() == 1) return "this clip";
  if (clips.size() > 1) return "these " + std::to_string(clips.size()) + " clips";
  if (tracks.size() == 1) return "whole " + tracks.front()->name + " track";
  std::string names;
  // More than two names are chained the same way: "Mic and Camera and Desk tracks".
  for (const Track* track : tracks) names += (names.empty() ? "" : " and ") + track->name;
  return names + " tracks";
}

std::vector<const Clip*> Scope::playing() const {
  std::vector<const Clip*> out;
  for (const Track* track : tracks) {
    const std::vector<const Clip*> clips_of = following(*track);
    out.insert(out.end(), clips_of.begin(), clips_of.end());
  }
  return out;
}

bool scope_has_step(const Project& project, const Targets& targets, VoiceStepKind kind) {
  std::optional<VoiceChain> chain;
  // With clips in scope the tracks are not consulted, so an unknown first clip gives false.
  if (!targets.voice_clips.empty()) {
    const Clip* clip = project.clip(targets.voice_clips.front());
    if (clip) chain = own_chain(*clip);
  } else if (!targets.voice_tracks.empty()) {
    if (const Track* track = project.track(targets.voice_tracks.front())) chain = track_chain(*track);
  }
  return chain && chain->step(kind);
}

voice_chain::StepChanges one_step(VoiceStepKind kind, voice_chain::StepPatch patch) {
  voice_chain::StepChanges steps;
  steps.emplace(std::string(word_of(kind)), std::move(patch));
  return steps;
}

// Two nested one-key objects: the key "voiceChain" with a null value becomes
// {"audio":{"voiceChain":null}}, which removes the clip's chain.
EditCommand audio_patch(const std::string& clip, const std::string& key, JSONValue value) {
  return edit::update(clip, edit::one("audio", edit::one(key, std::move(value))));
}

}  // namespace corvelin::app::inspector::voice
