#pragma once
// Which speech the voice card speaks of and edits: whole speech tracks, or the picked clips when every one
// carries a chain of its own. Chains that a track's clips carry from the older per-clip clean-up (one
// automatic denoise each) count as the track's chain, "folded" into it.

#include <optional>
#include <string>
#include <vector>

#include "api/voice/voice_chain_plan.h"
#include "core/commands/edit_command.h"
#include "core/json/json_value.h"
#include "core/params/voice_chain.h"

namespace corvelin {
struct Clip;
struct Project;
struct Track;
}  // namespace corvelin

namespace corvelin::app::inspector {
struct Targets;
}

namespace corvelin::app::inspector::voice {

// The chain a track's clips share from before, and the clips carrying it.
struct Folded {
  VoiceChain chain;
  std::vector<std::string> clips;

  friend bool operator==(const Folded&, const Folded&) = default;
};

// None when the track has a chain of its own, or any clip's own chain is more than one automatic denoise
// step whose only setting is its expander threshold. The shared threshold is the upper middle of the fixed
// ones.
std::optional<Folded> folded(const Track& track);
// The clip plays a chain of its own, one not folded into its track's.
bool has_own(const Track& track, const Clip& clip);
// The clips of the track that follow its chain (no own chain, or a folded one), in track order.
std::vector<const Clip*> following(const Track& track);
// The track's own chain, else its folded one.
std::optional<VoiceChain> track_chain(const Track& track);

struct Scope {
  std::vector<const Track*> tracks;                          // the speech tracks, each once
  std::vector<std::pair<const Track*, const Clip*>> picked;  // the picked speech clips
  std::vector<const Clip*> clips;  // the picked clips when every one has its own chain, else empty

  // The picked clips that lie on speech tracks.
  static Scope selection(const Project& project, const std::vector<std::string>& picked);
  // Every unlocked track holding speech.
  static Scope tracks_of(const Project& project);

  // Into the targets' voice tracks, voice clips and picked clips.
  void fill(Targets& targets) const;
  // "this clip", "these {} clips", "whole {} track", "{} and {} tracks".
  std::string words() const;
  // The clips of the scope's tracks that follow their track's chain, track by track.
  std::vector<const Clip*> playing() const;
};

// Whether the chain in scope has a step of the kind, enabled or not: the first voice clip's own chain, else
// the first voice track's chain (its own or its folded one).
bool scope_has_step(const Project& project, const Targets& targets, VoiceStepKind kind);
// The steps map of the one step.
voice_chain::StepChanges one_step(VoiceStepKind kind, voice_chain::StepPatch patch);
// updateClip with {"audio": {key: value}}.
EditCommand audio_patch(const std::string& clip, const std::string& key, JSONValue value);

}  // namespace corvelin::app::inspector::voice
