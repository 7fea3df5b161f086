#pragma once
// Differences between two revisions, clip by clip: added, removed and changed clips, where a changed
// clip was before and the phrases that say what changed.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/history/change_descriptions.h"
#include "core/history/timeline_clips.h"
#include "core/json/enum_words.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/time/time.h"

namespace corvelin {

enum class ClipChangeKind { added, removed, changed };

template <>
struct EnumWords<ClipChangeKind> {
  static constexpr std::string_view type_name = "ClipChangeKind";
  static constexpr std::array words = {EnumWord<ClipChangeKind>{ClipChangeKind::added, "added"},
                                       EnumWord<ClipChangeKind>{ClipChangeKind::removed, "removed"},
                                       EnumWord<ClipChangeKind>{ClipChangeKind::changed, "changed"}};
};

struct ClipChange {
  std::string id;
  ClipChangeKind kind = ClipChangeKind::changed;
  // Track, place and content come from the later revision, or the earlier one for a removed clip.
  std::string track;
  std::string trackID;
  Time start;
  Time end;
  std::string content;
  std::optional<std::string> wasTrack;  // only when a changed clip moved to another track
  std::optional<Time> wasStart;
  std::optional<Time> wasEnd;
  std::vector<std::string> details;
  std::optional<Time> shift;  // only when the clip did nothing but move along its track
  std::optional<Clip> before;
  std::optional<Clip> after;

  // A change with track, place and content from `placed`; everything optional unset, no details.
  static ClipChange of(ClipChangeKind kind, std::string id, const PlacedClip& placed, std::string content);

  friend bool operator==(const ClipChange&, const ClipChange&) = default;
};

// Written only: there is no reader. Unset optionals are left out; "details" is always written.
Json to_json(const ClipChange& change);

// The operations that compare revisions; the phrase makers are in change_descriptions.h.
namespace clip_changes {

// Equal clips, or clips that differ only by less than the tolerance in start, duration and source
// start.
bool same(const Clip& a, const Clip& b);

// Media id to the name change summaries show: the file name, or the full path when that file name
// occurs more than once in the same project. The first project that knows an id names it.
std::map<std::string, std::string> media_names(const std::vector<const Project*>& projects);

// The clips added, removed and changed from `before` to `after`, ordered by start, then by track
// (top video track first, then other tracks by number), then by clip id. A changed clip carries where
// it was (when it changed track or moved by the tolerance or more), its phrases and its shift. Where a
// clip was cut in two, the new piece reads "the rest of {id} after a cut" and the first piece's end
// phrase becomes "cut at {time}, the rest is {id}". `names` only serves the content summaries.
std::vector<ClipChange> between(const TimelineClips& before, const TimelineClips& after,
                                const std::map<std::string, std::string>& names);

}  // namespace clip_changes

}  // namespace corvelin
