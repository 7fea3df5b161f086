/*
 * Turns the sound clips gathered for a selection into inspector cards. Values that differ per clip
 * are collected first and then merged into one number or toggle state per row, and a clip without
 * audio settings reads as one with default settings. The clips' own card comes first; a track card
 * follows when they all share a track the project still has. The empty list is handled before
 * either builder runs.
 */
#include "app/inspector/read/sound_cards.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/inspector/read/rows.h"
#include "app/inspector/read/shared.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::read {
namespace {

const AudioProperties& audio_of(const Clip& clip) {
  static const AudioProperties none;
  return clip.audio ? *clip.audio : none;
}

Row sound_level_row(Field::Word field, std::optional<double> level) {
  return slider("Level", field, level, -40, 12, 0.5, Format{Format::Decibels{}});
}

// The member pointer picks the fade to read, so both fades share one range and format.
Row sound_fade_row(const std::vector<Found>& sound, std::string_view label, Field::Word field,
                   Time AudioProperties::*fade) {
  return slider(label, field, shared_number(sound, [fade](const Clip& c) { return (audio_of(c).*fade).seconds(); }), 0,
                10, 0.1, Format{Format::Seconds{1}});
}

Card clip_sound_card(const std::vector<Found>& sound) {
  std::vector<bool> muted;
  muted.reserve(sound.size());
  for (const Found& f : sound) muted.push_back(audio_of(*f.clip).muted);
  std::vector<Row> rows;
  rows.push_back(sound_level_row(Field::Gain, shared_number(sound, [](const Clip& c) { return audio_of(c).gainDB; })));
  rows.push_back(Row{Row::Toggle{"Mute", Field::Mute, false, toggle_state(muted)}});
  rows.push_back(sound_fade_row(sound, "Fade in", Field::SoundFadeIn, &AudioProperties::fadeIn));
  rows.push_back(sound_fade_row(sound, "Fade out", Field::SoundFadeOut, &AudioProperties::fadeOut));
  return Card::scoped("Sound", sound.size() == 1 ? "this clip" : "these clips", std::move(rows));
}

// The card of the one track every sound clip sits on, looked up in the project so a track deleted since
// the selection was made gives none.
std::optional<Card> track_card(const Project& project, const std::vector<Found>& sound) {
  // Needs at least one clip, which sound_cards ensures by returning early on an empty list.
  const std::string& id = sound.front().track->id;
  if (std::any_of(sound.begin(), sound.end(), [&](const Found& f) { return f.track->id != id; })) return std::nullopt;
  const Track* track = project.track(id);
  if (!track) return std::nullopt;
  std::vector<double> levels;
  levels.reserve(track->clips.size());
  // Takes in the whole track, selected or not: choosing a 0 dB clip beside two at -6 dB gives 0.0
  // dB on the clip card but a mixed track level.
  for (const Clip& clip : track->clips) levels.push_back(audio_of(clip).gainDB);
  return Card::scoped(track->name, "whole track",
                      {sound_level_row(Field::TrackLevel, common_number(levels)),
                       Row{Row::Toggle{"Mute Track", Field::TrackMute, false, toggle_state({track->muted})}}});
}

}  // namespace

std::vector<Card> sound_cards(const Project& project, const std::vector<Found>& sound) {
  std::vector<Card> cards;
  if (sound.empty()) {
    cards.push_back(plain_card("Sound", {note_row("No sound on the timeline goes with this clip.")}));
    return cards;
  }
  cards.push_back(clip_sound_card(sound));
  if (auto track = track_card(project, sound)) cards.push_back(std::move(*track));
  return cards;
}

}  // namespace corvelin::app::inspector::read
