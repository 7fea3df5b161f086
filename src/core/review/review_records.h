#pragma once
// What the review log keeps of an agent's edit that the person has not reviewed yet: the clips it added
// or changed, the transitions it touched, the stretches it took away (pinned where they were), and how
// each changed or removed object looked before, as fingerprints.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/edit_words.h"
#include "core/json/json_codec.h"
#include "core/time/date.h"
#include "core/time/time.h"

namespace corvelin {

struct Clip;
struct Project;
struct Transition;

// A stretch of a track that an edit took away, placed where it was so that the review can show it.
struct ReviewRemoval {
  std::string trackID;
  Time time;      // where the stretch began, on the timeline after the edit
  Time duration;  // how long it was
  // A clip after the edit that the stretch is pinned to, and the edge of it measured from; when the
  // clip is gone, `time` stands.
  std::optional<std::string> anchorClipID;
  std::optional<ClipEdge> anchorEdge;
  Time offset;  // `time` less the anchor edge's time
  // What was taken away: a clip id followed by the ids of the clips joined into it, or a transition id;
  // a merged removal lists the ids of every removal merged into it.
  std::vector<std::string> from;

  friend bool operator==(const ReviewRemoval&, const ReviewRemoval&) = default;
};

// What comparing the project before and after one edit found.
struct ReviewChanges {
  std::vector<std::string> added;        // clip ids, in timeline order
  std::vector<std::string> changed;      // clip ids, in timeline order
  std::vector<std::string> transitions;  // added or changed transition ids, in byte order
  std::vector<ReviewRemoval> removals;
  // The fingerprint, before the edit, of each changed clip, changed transition and id a removal names.
  std::map<std::string, std::string> before;

  friend bool operator==(const ReviewChanges&, const ReviewChanges&) = default;
};

// One recorded edit.
struct ReviewEntry {
  std::int64_t revision = 0;  // the project revision the edit produced
  std::string label = "Edit";
  std::string author = "agent";
  Date date{-Date::unix_offset};  // a whole second; the Unix epoch when none was stored
  std::vector<std::string> added;
  std::vector<std::string> changed;
  // Ids out of `added` and `changed` that later edits took away: empty when recorded, kept up to date as
  // the log follows later revisions.
  std::vector<std::string> away;
  std::vector<std::string> transitions;
  std::vector<ReviewRemoval> removals;
  std::map<std::string, std::string> before;

  // The entry of an edit: the changes' lists, nothing away, the revision and date as given.
  static ReviewEntry create(std::int64_t revision, std::string label, std::string author, ReviewChanges changes,
                            Date date);

  // The ids of `added`, then those of `changed`, leaving out every id that `away` lists; an id listed
  // twice comes twice.
  std::vector<std::string> clip_ids() const;
  // True when no clip of the entry is left and it names no transition and no removal.
  bool is_empty() const;

  // Dates compare as doubles, so entries whose dates are NaN are never equal.
  friend bool operator==(const ReviewEntry&, const ReviewEntry&) = default;
};

// The clips and transitions of a project's video tracks, then its audio tracks, by id; of objects
// sharing an id, the later one is kept. Borrows from the project, which must outlive it unchanged.
struct ClipsAndTransitions {
  std::map<std::string_view, const Clip*> clips;
  std::map<std::string_view, const Transition*> transitions;

  const Clip* clip(std::string_view id) const;
  const Transition* transition(std::string_view id) const;
};

ClipsAndTransitions clips_and_transitions(const Project& project);

// Where a removal lies in a project: the anchor clip's start (plus its duration for the end edge) plus
// the offset when the project has the anchor clip, else the recorded time.
Time removal_position(const ReviewRemoval& removal, const ClipsAndTransitions& objects);

// As JSON: "trackID" required; "time", "duration" and "offset" 0, "from" empty when missing or null;
// "anchorClipID" and "anchorEdge" ("start" or "end") optional and written only when present.
template <>
struct JsonCodec<ReviewRemoval> {
  static Result<ReviewRemoval, DecodeError> read(const Json& j);
  static Json write(const ReviewRemoval& removal);
};

// As JSON: every key always written, "date" as whole-second ISO text. Reading takes "date" first; a
// missing or null key gives the field's default (revision 0, "Edit" by "agent", the Unix epoch, empty
// lists and map).
template <>
struct JsonCodec<ReviewEntry> {
  static Result<ReviewEntry, DecodeError> read(const Json& j);
  static Json write(const ReviewEntry& entry);
};

}  // namespace corvelin
