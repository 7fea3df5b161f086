#pragma once
// Through-edits: neighbouring pieces of one clip that would play as one. The comparisons here decide
// whether a pair is one (the second piece carries straight on from the first in the same file) and
// whether the joined clip would play the same (its settings and its animation); the join commands put
// such pairs back together through the `Joiner` and report what they had to leave.
//
// The comparisons are pure: they read clips (and, for defaults, the standard effect catalogue) and
// give a value, or a reason text saying why the pair is no through-edit or would play differently.
// Reasons are lower-case fragments without a full stop, made to be set inside the join refusals.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/command_args.h"
#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/joins/joiner.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/params/effect.h"
#include "core/params/keyframe.h"
#include "core/params/param_value.h"
#include "core/result.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin {

// One through-edit that was left unjoined.
struct ThroughEditsSkip {
  std::string track_id;
  std::string clip_id;       // the first clip of the pair
  std::string next_clip_id;  // the clip after it
  std::string reason;        // why the joiner refused it
  Time time;                 // the cut

  friend bool operator==(const ThroughEditsSkip&, const ThroughEditsSkip&) = default;
};

// What joining every through-edit did: the joins and the skips, each in time order.
struct ThroughEditsReport {
  std::vector<ThroughEditsJoin> joined;
  std::vector<ThroughEditsSkip> skipped;

  friend bool operator==(const ThroughEditsReport&, const ThroughEditsReport&) = default;
};

namespace through_edits {

using KeyframeMap = std::map<std::string, std::vector<Keyframe>>;
// Effect identifiers of one clip mapped to those of the other.
using EffectIdMap = std::map<std::string, std::string>;

// --- Comparisons. `a` is the first clip, `b` the clip right after it on the same track.

// Why `b` does not carry straight on from `a` in the same file, or none when it does: both play
// media, the same file, meet exactly, neither is a freeze frame, at one speed, and `b`'s media start
// lies within `tolerance` (inclusive) of where `a`'s media ends on the 48 kHz grid.
std::optional<std::string> discontinuity(const Clip& a, const Clip& b, Time tolerance);
// The clip with everything that may differ between two pieces of one take, or that a join rebuilds,
// taken out: identity, place, media start, keyframes, tags, hidden pointer stretches, effect ids and
// fades; missing picture and sound settings become the defaults.
Clip settings(const Clip& clip);
// The first setting the two clips differ in ("opacity", "crop", ... and "settings" for any other
// difference), or none when their comparison copies are equal.
std::optional<std::string> settings_difference(const Clip& a, const Clip& b);
// The map from x's effect ids to y's when both lists hold the same effects (type, switch and
// parameters) in the same order; none otherwise. Ids themselves are never compared.
std::optional<EffectIdMap> effect_ids(std::span<const Effect> x, std::span<const Effect> y);
// The joined clip's keyframes: `a`'s and `b`'s (moved by `a`'s duration, effect paths renamed through
// the maps from `b`'s ids to `a`'s), or why the animation would play differently joined. Relies on
// the two clips' settings matching.
Result<KeyframeMap, std::string> merged_keyframes(const Clip& a, const Clip& b, const EffectIdMap& video_ids,
                                                  const EffectIdMap& audio_ids);
// What the parameter path plays on the clip without keyframes: the property's value (defaults for
// missing settings), or the effect's parameter, else its catalogue default. None when the path names
// nothing there.
std::optional<ParamValue> static_value(std::string_view path, const Clip& clip);
// The standard catalogue's default for the parameter of that effect type.
std::optional<ParamValue> default_param(std::string_view type, std::string_view key);
// Whether the path means something on the clip: a built-in path always, an effect path when the clip
// has that effect (the parameter key is not looked at).
bool plays(std::string_view path, const Clip& clip);
// The path with its effect id mapped through the map of its side; other paths unchanged.
std::string renamed(std::string_view path, const EffectIdMap& video_ids, const EffectIdMap& audio_ids);
// The keyframes of a time-sorted list that decide the values over [from, to]: those inside, with the
// last one before and the first one after unless a keyframe lies exactly on that edge.
std::vector<Keyframe> relevant(std::span<const Keyframe> keyframes, Time from, Time to);
// `ka` with the keyframes of `kb` it does not already hold, sorted by time; none when two different
// keyframes would fall on one instant.
std::optional<std::vector<Keyframe>> union_of(std::span<const Keyframe> ka, std::span<const Keyframe> kb);
// A copy sorted by time; keyframes with equal times keep their order.
std::vector<Keyframe> by_time(std::span<const Keyframe> keyframes);
// A number in a reason: a whole number as an integer ("2"), anything else in its shortest form ("1.5").
std::string number(double x);

// --- Commands

// join: the named clip and the one after it on its track (with their linked partners) become one.
// Refuses with the joiner's reason; a refusal leaves the project unchanged.
Result<void, EditError> join(Project& project, const JoinArgs& args, EditContext& context);
// Joins every through-edit whose cut lies in the range (both ends included; the whole timeline
// without one), running on until each run of pieces is one clip, and reports the joins and the
// refusals. A project whose frame rate is not positive is left alone with an empty report.
ThroughEditsReport join_all(Project& project, const std::optional<TimeRange>& range);
// The notes that tell a user about a report: none for joins alone, the first three refusals and a
// count of the rest, or that there was nothing to join.
std::vector<std::string> warnings(const ThroughEditsReport& report, const Project& project);
// joinThroughEdits: join_all, with its warnings left as notes. Never fails.
Result<void, EditError> join_all_with_notes(Project& project, const JoinThroughEditsArgs& args, EditContext& context);

}  // namespace through_edits
}  // namespace corvelin
