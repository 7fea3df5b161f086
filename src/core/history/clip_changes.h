#pragma once
// Differences between two revisions, clip by clip: added, removed and changed clips, where a changed
// clip was before and the phrases that say what changed.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// Differences below half a millisecond in place and trim are rounding noise, not changes.
inline constexpr std::int64_t kPlaceToleranceFlicks = 352'800;

struct ClipChanges {
  // Equal clips, or clips that differ only by less than the tolerance in start, duration and source
  // start.
  static bool same(const Clip& a, const Clip& b);

  // Media id to the name change summaries show: the file name, or the full path when that file name
  // occurs more than once in the same project. The first project that knows an id names it.
  static std::map<std::string, std::string> media_names(const std::vector<const Project*>& projects);

  // Phrase helpers (change_descriptions.cpp).
  // A plain number: whole numbers below a billion as integers, else rounded to four decimals and
  // written with six significant digits ("1.5", "1.23457e+06"); "nan", "inf", "-inf", "-0".
  static std::string number(double x);
  // At most `limit` characters (Unicode scalar values): a longer text keeps its first limit - 3
  // characters and ends in "...". Never cuts inside a character.
  static std::string shorten(std::string_view text, std::size_t limit);
  // "none" without a text; else the text on one line (line feeds as " / "), shortened to 32
  // characters, in double quotes.
  static std::string quoted(const std::optional<std::string>& text);
};

}  // namespace corvelin
