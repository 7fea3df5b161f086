/*
 * Builds a label from a list letter, a 1-based position and the track's name, and turns typed text
 * back into a track. The map builder and the search each number the lists themselves, in the same
 * way, so the two must be kept in step for a label from the map to be found again. Ranking works
 * on the label's text alone and needs no project.
 */
#include "core/history/track_labels.h"

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

void label_list(const TrackList& tracks, std::string_view letter, std::map<std::string, std::string>& out) {
  std::size_t position = 1;
  for (const Track& t : tracks) out[t.id] = fmt::format("{}{} {}", letter, position++, t.name);
}

}  // namespace

std::string_view track_label_head(std::string_view label) {
  auto space = label.find(' ');
  return space == std::string_view::npos ? label : label.substr(0, space);
}

std::pair<int, std::int64_t> track_label_rank(std::string_view label) {
  const std::string_view head = track_label_head(label);
  if (head.empty()) return {2, 0};
  std::size_t after_first = 0;
  // Steps over one whole UTF-8 character, so a first letter of several bytes is not cut apart;
  // only the offset after it is used.
  utf8::decode_next(head, after_first);
  const auto number = parse_decimal_i64(head.substr(after_first), /*allow_plus=*/true);
  if (!number) return {2, 0};
  // Negating puts higher numbers first: "V3" gives (0, -3), which sorts before (0, -2) for "V2".
  // Saturation covers the lowest 64-bit value, whose negation doesn't fit.
  if (head[0] == 'V') return {0, saturating_sub(0, *number)};
  return {1, *number};
}

std::map<std::string, std::string> TrackLabels::of(const Project& project) {
  std::map<std::string, std::string> out;
  label_list(project.videoTracks, "V", out);
  label_list(project.audioTracks, "A", out);
  label_list(project.lookTracks, "L", out);
  return out;
}

const Track* TrackLabels::find(std::string_view query, const Project& project) {
  if (const Track* t = project.track(query)) return t;

  const std::vector<const Track*> tracks = project.video_audio_and_look_tracks();
  const Track* named = nullptr;
  std::size_t name_matches = 0;
  for (const Track* t : tracks) {
    if (case_insensitive_eq(t->name, query)) {
      // Counts on after the first match, since a second one makes the name ambiguous and leaves
      // the query to the labels.
      if (name_matches++ == 0) named = t;
    }
  }
  if (name_matches == 1) return named;

  // Labels are made per list here rather than taken from of(): with duplicate ids the map would
  // hand an earlier track its later twin's label.
  const std::pair<const TrackList*, std::string_view> lists[] = {
      {&project.videoTracks, "V"}, {&project.audioTracks, "A"}, {&project.lookTracks, "L"}};
  for (const auto& [list, letter] : lists) {
    std::size_t position = 1;
    for (const Track& t : *list) {
      const std::string label = fmt::format("{}{} {}", letter, position++, t.name);
      if (case_insensitive_eq(label, query) || case_insensitive_eq(track_label_head(label), query)) return &t;
    }
  }
  return nullptr;
}

}  // namespace corvelin
