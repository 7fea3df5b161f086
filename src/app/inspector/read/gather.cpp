/*
 * Finds the selected clips in a project and sorts each into the kind that the cards go by. gather
 * walks the tracks and calls kind_of for each match.
 */
#include "app/inspector/read/gather.h"

#include <algorithm>

#include "core/model/project.h"

namespace corvelin::app::inspector::read {

std::vector<Found> gather(const Project& project, const std::set<std::string>& selection) {
  std::vector<Found> found;
  if (selection.empty()) return found;
  found.reserve(selection.size());
  // Walking the tracks rather than the selection is what gives the result its timeline order; the
  // set is sorted by id.
  for (const Track* track : project.video_audio_and_look_tracks())
    for (const Clip& clip : track->clips)
      if (selection.contains(clip.id)) found.push_back(Found{&clip, track, kind_of(clip, *track)});
  return found;
}

bool plays_media(const Found& found) { return found.clip->content.as_media() != nullptr; }

bool all_play_media(const std::vector<Found>& found) {
  // all_of is true for an empty list, hence the separate test.
  return !found.empty() && std::all_of(found.begin(), found.end(), plays_media);
}

Kind kind_of(const Clip& clip, const Track& track) {
  const ClipContent& content = clip.content;
  // The order of the checks is the rule: regions come before the audio test, so a zoom on an audio
  // track stays a Zoom, while a title there is Sound.
  if (content.as_layout()) return Kind::Layout;
  if (content.as_zoom()) return Kind::Zoom;
  if (track.kind == TrackKind::audio) return Kind::Sound;
  if (const TextContent* text = content.as_text()) {
    const bool tagged = std::find(clip.tags.begin(), clip.tags.end(), "captions") != clip.tags.end();
    const bool timed = text->words && !text->words->empty();
    return tagged || track.name == "Captions" || timed ? Kind::Caption : Kind::Text;
  }
  if (content.as_graphic()) return Kind::Graphic;
  if (track.name == "Camera") return Kind::Camera;
  if (track.name == "Screen") return Kind::Screen;
  return Kind::Video;
}

}  // namespace corvelin::app::inspector::read
