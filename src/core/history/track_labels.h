#pragma once
// Short names of tracks for people and agents: a letter for the list ("V", "A", "L"), the 1-based
// position in that list, a space and the track's name, e.g. "V2 B-roll".
//
// TrackLabels::find differs from Project::track_named: both compare names ignoring case, but find
// tries an exact id first, resolves a name only when exactly one track carries it (track_named takes
// the first of several and can filter by kind), and then tries labels and label heads ("V2").

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/project.h"

namespace corvelin {

struct TrackLabels {
  // Track id to label for every video, audio and look track. A duplicate id keeps the label of the
  // later track (video, then audio, then look).
  static std::map<std::string, std::string> of(const Project& project);

  // What a query means, first rule wins: an exact track id; the one track whose name equals the query
  // ignoring case (nothing when several share it); the first track whose label, or label head ("V2"),
  // equals the query ignoring case. Null when nothing matches; the pointer borrows from `project`.
  static const Track* find(std::string_view query, const Project& project);
};

// The label's head: everything before the first space (the whole label when it has none).
std::string_view track_label_head(std::string_view label);

// Where a label sorts among labels, before its text breaks ties. A head of one character and a
// decimal integer (optional sign, digits, within 64 bits) ranks (0, -number) for "V" and (1, number)
// for any other character; every other head ranks (2, 0). So video tracks come first, the top one
// (highest number) first, then other lettered tracks by rising number, then the rest.
std::pair<int, std::int64_t> track_label_rank(std::string_view label);

}  // namespace corvelin
