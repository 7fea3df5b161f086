/*
 * Picks the tracks that count as graphics tracks, by name or by what they hold. `graphics_tracks`
 * makes the choice in one pass, and the set version is built from its result, so both agree on the
 * rules.
 */
#include "app/graphics_mode/graphics_tracks.h"

#include <algorithm>

#include "core/model/track_list.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::graphics_mode {
namespace {

bool holds_words_or_graphics(const Track& track) {
  return std::any_of(track.clips.begin(), track.clips.end(), [](const Clip& c) {
    return std::holds_alternative<TextContent>(c.content.value) ||
           std::holds_alternative<GraphicContent>(c.content.value);
  });
}

}  // namespace

std::vector<std::string> graphics_tracks(const TrackList& tracks) {
  std::vector<std::string> out;
  for (const Track& track : tracks) {
    if (track.kind != TrackKind::video) continue;
    const std::string name = to_lower(track.name);
    // Tested before the contents, because a captions track holds text clips and would otherwise be
    // accepted for them.
    if (name == "captions") continue;
    // The name alone is enough, so an empty track called "Graphics" is included.
    if (name == "graphics" || name == "text" || holds_words_or_graphics(track)) out.push_back(track.id);
  }
  return out;
}

// For quick membership tests. The set sorts by id and loses the track order.
std::set<std::string> graphics_track_set(const TrackList& tracks) {
  const auto ids = graphics_tracks(tracks);
  return std::set<std::string>(ids.begin(), ids.end());
}

}  // namespace corvelin::app::graphics_mode
