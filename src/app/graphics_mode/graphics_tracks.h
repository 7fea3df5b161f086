#pragma once
// The tracks Graphics mode treats as graphics tracks: video tracks other than "Captions" named "Graphics"
// or "Text", or holding a text or graphic clip (names ignore case).

#include <set>
#include <string>
#include <vector>

namespace corvelin {
class TrackList;
}

namespace corvelin::app::graphics_mode {

// In track order.
std::vector<std::string> graphics_tracks(const TrackList& tracks);
std::set<std::string> graphics_track_set(const TrackList& tracks);

}  // namespace corvelin::app::graphics_mode
