/*
 * Builds the sound panel as plain data from the project and the state of the background work,
 * changing neither. read chooses between the whole mix and the selected clips. For the mix, the
 * sound tracks are listed once, and that list supplies both the targets and the level sliders,
 * because a slider's control carries only a position in it. The clip tab takes the panel that the
 * clip reader returns, gives it the mix's kind and tabs, and adds the voice card when the scope
 * has something picked. The background check may not be there yet, so what depends on it is filled
 * in only when it is.
 */
#include "app/inspector/sound/sound_read.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/inspector/format.h"
#include "app/inspector/read/picture_cards.h"
#include "app/inspector/sound/sound_state.h"
#include "app/inspector/sound/voice_card.h"
#include "app/inspector/voice/voice_scope.h"
#include "app/timeline/lanes.h"
#include "core/clip_settings/clip_parameters.h"
#include "core/editing/audio_levels.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::sound {
namespace {

// The master adds at most this much gain.
constexpr double kMasterReach = 30;

std::string lufs(double v) { return Format{Format::Lufs{}}.show(v); }
std::string decibels(double v) { return Format{Format::Decibels{}}.show(v); }

Row note(std::string text) { return Row{Row::Note{std::move(text)}}; }

// An unset value stands for clips that differ, so the slider has no single position to show. The
// step of 0.5 is shared by loudness and gain sliders.
Slider slider(Format format, std::string label, Field field, std::optional<double> value, double min, double max) {
  Slider s;
  s.value = value;
  s.format = std::move(format);
  s.label = std::move(label);
  s.field = std::move(field);
  s.min = min;
  s.max = max;
  s.step = 0.5;
  return s;
}

// The sound lanes holding a block, as their tracks, in lane order.
std::vector<const Track*> sound_tracks(const Project& project) {
  // The order of this list is part of the contract with the level controls: read_mix copies the
  // ids into the targets in the same order, and levels_card numbers its sliders by it. Filtering
  // or sorting in only one of those places would make a slider move another track.
  std::vector<const Track*> out;
  for (const timeline::Lane& lane : timeline::Lanes::read(project).lanes)
    if (lane.kind == TrackKind::audio && !lane.blocks.empty())
      if (const Track* track = project.track(lane.id)) out.push_back(track);
  return out;
}

// The track's one gain, when every clip sits within 1e-9 dB of the first; a clip without sound settings
// plays at 0 dB, and a gain that is not a number counts as 0.
std::optional<double> shared_gain(const Track& track) {
  // Each clip is compared with the first and not with its neighbour, so small steps cannot add up
  // unnoticed. Gains of -3 and -2.9 give no shared value, and neither does a track without clips.
  std::optional<double> first;
  for (const Clip& clip : track.clips) {
    const double raw = clip.audio ? clip.audio->gainDB : 0.0;
    const double gain = std::isfinite(raw) ? raw : 0.0;
    if (!first)
      first = gain;
    else if (std::abs(gain - *first) > 1e-9)
      return std::nullopt;
  }
  return first;
}

// As Recorded returns early with just the choice and a note, since the target and the ceiling
// matter only when the export is levelled.
Card export_card(const Project& project, const SoundState& state) {
  const ProjectSettings& settings = project.settings;
  Row::Segmented mode;
  mode.choices = {Choice::create("raw", "As Recorded"), Choice::create("levelled", "Mastered")};
  mode.value = settings.loudness == LoudnessMode::levelled ? "levelled" : "raw";
  mode.field = Field::LoudnessMode;
  std::vector<Row> rows{Row{std::move(mode)}};
  if (settings.loudness != LoudnessMode::levelled) {
    rows.push_back(note("The mix as you hear it in the editor."));
    return Card{"Export", std::move(rows), std::nullopt, std::nullopt, std::nullopt};
  }
  const double target = settings.loudnessTarget;
  rows.push_back(Row{Row::Slider{slider(Format{Format::Lufs{}}, "Target", Field::LoudnessTarget, target, -30, -8)}});
  std::string ceiling = lufs(settings.truePeakCeiling);
  // Swaps the unit by cutting the length of " LUFS" off the end, so this depends on the loudness
  // format ending in exactly that text.
  ceiling = ceiling.substr(0, ceiling.size() - std::string_view(" LUFS").size()) + " dBTP";
  rows.push_back(note("Every export is levelled to " + lufs(target) + ", peaks under " + ceiling +
                      ". New speech you place is levelled too."));
  const std::optional<Measured>& measured = state.reading.measured;
  // The measurement can be absent or hold something other than sound, and then there is no
  // warning. With a target of -14 the limit is -44: a mix at -50 gets the note and is said to come
  // out near -20. The 30 in the text is written out, so it has to change along with kMasterReach.
  if (const auto* sound = measured ? std::get_if<Measured::Sound>(&measured->value) : nullptr)
    if (sound->integrated < target - kMasterReach)
      rows.push_back(note("This mix is too quiet to get there: the master adds at most 30 dB, so it comes out near " +
                          lufs(sound->integrated + kMasterReach) + "."));
  return Card{"Export", std::move(rows), std::nullopt, std::nullopt, std::nullopt};
}

// Each track becomes a slider if it can be changed here, and otherwise a line of text with its
// level.
Card levels_card(const std::vector<const Track*>& tracks) {
  if (tracks.empty())
    return Card{"Levels", {note("No sound on the timeline yet.")}, std::nullopt, std::nullopt, std::nullopt};
  std::vector<Row> rows;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const Track& track = *tracks[i];
    const std::optional<double> gain = shared_gain(track);
    // A level control carries its track's place in one byte: a track past that keeps its level as a fact,
    // so no control can reach another track.
    const bool reachable = i <= std::numeric_limits<std::uint8_t>::max();
    if (!track.locked && !track.muted && reachable) {
      // The cast cannot cut the position short, because `reachable` has already limited it to 255.
      const SoundControl level{SoundControl::Level{static_cast<std::uint8_t>(i)}};
      rows.push_back(
          Row{Row::Slider{slider(Format{Format::Decibels{}}, track.name, Field::sound(level), gain, -40, 12)}});
      continue;
    }
    const std::string shown = gain ? decibels(*gain) : std::string("mixed");
    // A track that is both locked and muted is shown as locked.
    if (track.locked || track.muted)
      rows.push_back(Row::fact(track.name, (track.locked ? "locked" : "muted") + std::string(" \u00b7 ") + shown));
    else
      rows.push_back(Row::fact(track.name, shown));
  }
  return Card::scoped("Levels", "whole track", std::move(rows));
}

// Clips on locked tracks are left out of both counts, so the toggle describes only the speech it
// can change. Locked track names are collected in a set, which names a track once however many
// clips it has, in alphabetical order.
Card speech_card(const Project& project, const SoundState& state) {
  const double speech = project.settings.speechLoudness;
  std::size_t open = 0, levelled = 0;
  std::set<std::string> locked;
  for (const auto& [track, clip] : audio_levels::speech_clips(project)) {
    if (track->locked) {
      locked.insert(track->name);
      continue;
    }
    ++open;
    // The condition adds 1 for a clip that has a target and 0 for one that doesn't.
    levelled += clip->audio && clip->audio->normalizeTo;
  }
  if (open == 0)
    return Card{"Speech",
                {note(locked.empty() ? "No speech on the timeline: camera or mic sound."
                                     : "The speech is on a locked track, so nothing here can change. Unlock it on "
                                       "the timeline.")},
                std::nullopt,
                std::nullopt,
                std::nullopt};
  Row::Toggle toggle;
  toggle.label = "Normalise speech to " + lufs(speech);
  toggle.field = Field::sound(SoundControl{SoundControl::NormaliseSpeech{}});
  // 1 is on, 0 is off and 2 is in between: two levelled clips out of three give 2. The early
  // return above guarantees at least one open clip; without it, 0 of 0 would read as on.
  toggle.state = levelled == open ? 1 : levelled == 0 ? 0 : 2;
  std::vector<Row> rows{Row{toggle}};
  // The slider is also shown in the in-between state, as some clips are already levelled.
  if (toggle.state != 0)
    rows.push_back(Row{Row::Slider{slider(Format{Format::Lufs{}}, "Speech", Field::SpeechLevel, speech, -40, -10)}});
  if (state.check && state.check->unmeasured > 0)
    rows.push_back(note(state.check->unmeasured == 1
                            ? std::string("Measuring the file first. It plays as recorded until then.")
                            : "Measuring " + std::to_string(state.check->unmeasured) +
                                  " files first. They play as recorded until then."));
  if (!locked.empty()) {
    std::string names;
    for (const std::string& name : locked) names += (names.empty() ? "" : " and ") + name;
    rows.push_back(note(names + " is locked, so these leave it as it is."));
  }
  return Card{"Speech", std::move(rows), std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

// The targets are filled before the cards are built, and both use the same `tracks` and `scope`,
// so a control on a card refers to what the targets hold.
Panel read_mix(const Project& project, const SoundState& state) {
  Panel panel;
  panel.kind = Kind::Mix;
  panel.tab = Tab::Sound;
  panel.tabs = {Tab::Sound, Tab::Clip};
  const std::vector<const Track*> tracks = sound_tracks(project);
  for (const Track* track : tracks) panel.targets.sound_tracks.push_back(track->id);
  const voice::Scope scope = voice::Scope::tracks_of(project);
  scope.fill(panel.targets);
  // Carries the measured loudness and the upload consent along in the targets. Without a check,
  // both keep their defaults, which leaves "not known yet" distinct from a refusal, stored as 0.
  if (state.check) {
    panel.targets.values = state.check->measured;
    panel.targets.flag = state.check->allowed ? 1 : 0;
  }
  const double target = project.settings.loudnessTarget;
  panel.cards.push_back(
      Card::scoped("Loudness", "target " + lufs(target), {Row{Row::Loudness{state.reading.view(target)}}}));
  panel.cards.push_back(export_card(project, state));
  panel.cards.push_back(levels_card(tracks));
  panel.cards.push_back(speech_card(project, state));
  panel.cards.push_back(
      voice::card(project, scope, state.check, without_chains(project).has_value(), state.kit_voice, state.ask));
  panel.cards.push_back(read::fade_card(project));
  return panel;
}

// Any tab other than Clip shows the mix.
Panel read(const Project& project, const SoundState& state, Tab tab, const std::set<std::string>& selection,
           const ClipReader& clip_reader) {
  if (tab == Tab::Clip) return read_clip(project, state, selection, clip_reader);
  return read_mix(project, state);
}

Panel read_clip(const Project& project, const SoundState& state, const std::set<std::string>& selection,
                const ClipReader& clip_reader) {
  Panel start;
  start.kind = Kind::Mix;
  start.tab = Tab::Clip;
  start.tabs = {Tab::Sound, Tab::Clip};
  // Works on a copy of `start`, whose kind and tabs are needed again further down.
  const auto only_note = [&](std::string text) {
    Panel out = start;
    out.cards.push_back(Card{"Clip", {note(std::move(text))}, std::nullopt, std::nullopt, std::nullopt});
    return out;
  };
  // The reader is tested here because it is called just below.
  if (selection.empty() || !clip_reader) return only_note("Select a clip on the timeline to set its level and fades.");

  // Asks for the audio tab whichever of the four kinds of clip the selection turns out to be.
  Panel reader = clip_reader(
      {{Kind::Camera, Tab::Audio}, {Kind::Screen, Tab::Audio}, {Kind::Video, Tab::Audio}, {Kind::Sound, Tab::Audio}});
  // A mixed selection is accepted on the strength of its clips, even when the reader did not land
  // on the audio tab.
  const bool mixed_with_clips = reader.kind == Kind::Mixed && !reader.targets.clips.empty();
  if (reader.tab != Tab::Audio && !mixed_with_clips) return only_note("This has no sound of its own.");

  // These overwrite the reader's own kind and tab, so they have to come after the two tests above,
  // which still need the original values.
  reader.kind = start.kind;
  reader.tab = start.tab;
  reader.tabs = start.tabs;
  // The scope is taken from the clips the reader settled on, not from the raw selection.
  const voice::Scope scope = voice::Scope::selection(project, reader.targets.clips);
  // With nothing picked for the voice chain, the reader's cards are returned without a voice card,
  // and its values and flag are left as they came.
  if (!scope.picked.empty()) {
    if (state.check) {
      reader.targets.values = state.check->measured;
      reader.targets.flag = state.check->allowed ? 1 : 0;
    }
    scope.fill(reader.targets);
    reader.cards.push_back(
        voice::card(project, scope, state.check, without_chains(project).has_value(), std::nullopt, state.ask));
  }
  return reader;
}

}  // namespace corvelin::app::inspector::sound
