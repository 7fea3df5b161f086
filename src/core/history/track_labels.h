#pragma once
// Short names of tracks for people and agents: a letter for the list ("V", "A", "L"), the 1-based
// position in that list, a space and the track's name, e.g. "V2 B-roll".
//
// TrackLabels::find is stricter than Project::track_named: a name shared by several tracks is not
// resolved by name (only by label or label head), and ids and labels are tried as well.

#include <map>
#include <string>
#include <string_view>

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

}  // namespace corvelin
