#pragma once
// The selected clips as the card readers see them: each with the track that holds it and the kind of
// thing it is. A list of them borrows from one project snapshot and never outlives it.

#include <set>
#include <string>
#include <vector>

#include "app/inspector/panel.h"

namespace corvelin {
struct Clip;
struct Project;
struct Track;
}  // namespace corvelin

namespace corvelin::app::inspector::read {

struct Found {
  const Clip* clip = nullptr;    // never null
  const Track* track = nullptr;  // never null
  Kind kind = Kind::Video;
};

// The selected clips in track order (video, audio, then layout and zoom tracks) and clip order within a
// track; ids that match no clip are skipped.
std::vector<Found> gather(const Project& project, const std::set<std::string>& selection);

// Whether the clip plays a media item: its content is media.
bool plays_media(const Found& found);
// Whether there are clips and every one plays media.
bool all_play_media(const std::vector<Found>& found);

// A layout or zoom region whatever its track; anything on an audio track Sound; a title Caption when it is
// tagged "captions", sits on the track named "Captions" or carries timed words, else Text; a graphic
// Graphic; anything else Camera or Screen on the track of that exact name, else Video.
Kind kind_of(const Clip& clip, const Track& track);

}  // namespace corvelin::app::inspector::read
