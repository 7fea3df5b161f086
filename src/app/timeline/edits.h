#pragma once
// Timeline intentions as edits: labelled lists of edit commands that the editor commits as one undo
// step. The builders the gestures use (split, move, trim of clips, takes and regions), deleting and
// splitting the selection, the track flags, a dry run on a copy for live feedback, and the names steps
// go by in the Undo and Redo menus. Nothing here changes a project.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/timeline/block_kind.h"
#include "app/timeline/lanes.h"
#include "core/commands/edit_batch.h"
#include "core/commands/edit_command.h"
#include "core/json/json_value.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin::app::timeline {

struct Edit {
  std::string label;
  std::vector<EditCommand> commands;

  // By the user, based on the revision, without idempotency key.
  EditBatch batch(std::int64_t revision) const;

  friend bool operator==(const Edit&, const Edit&) = default;
};

// The seconds every shortest trim leaves: a clip 0.15 s, a region 0.3 s.
inline constexpr Time shortest_clip{105'840'000};
inline constexpr Time shortest_region{211'680'000};
// Where an edge may go when nothing else stops it: 10,000,000 seconds.
inline constexpr Time farthest{7'056'000'000'000'000};

Edit split(std::string_view clip, Time at);
// The selected clips across the time (one per link group), or with nothing selected the first take
// clip across it on an unlocked track.
std::optional<Edit> split_at(const Project& project, const std::set<std::string>& selection, Time at);
// Moves the take's range to a cut point outside it.
std::optional<Edit> move_take(Time start, Time duration, Time to);
std::optional<Edit> move_follow(const std::vector<std::string>& ids, Time delta,
                                const std::optional<std::string>& target_track);
Edit zoom_range(std::string_view clip, Time start, Time duration);
Edit layout_range(std::string_view clip, Time start, Time duration);
// How far the clip's edge may be trimmed, its linked clips included: (lowest, highest), with the
// current edge always inside; none when the clip is not found.
std::optional<std::pair<Time, Time>> trim_limits(const Project& project, BlockKind kind, std::string_view clip,
                                                 bool end_edge);
std::optional<Edit> trim_rippling(const Project& project, BlockKind kind, std::string_view clip, bool end_edge, Time to,
                                  bool ripple);
Edit update_track(std::string_view track, std::string label, std::string key, JSONValue value);
// cut, then follow, then off, then cut again.
Edit cycle_ripple_mode(std::string_view track, std::string_view name, RippleMode mode);
std::optional<Edit> delete_rippling(const Project& project, const std::set<std::string>& selection, const Lanes& lanes,
                                    bool ripple);
// The commands dry-run on a copy: the edited copy, or why not as a sentence.
Result<Project, std::string> preview(const Project& project, std::span<const EditCommand> commands);

// The text with its first character upper-cased (fully: "ß" gives "SS").
std::string reason(std::string_view text);
// The step's name in the Undo and Redo menus: its label ("Edit" when empty), and who made it unless that
// was the user.
std::string step_name(std::string_view label, std::string_view author);
// "Nimbrello" for the system; an agent's name without its prefix, in capitalised words.
std::string author_name(std::string_view author);
// The first clip with the id over the video, audio and look tracks, with its track.
std::optional<std::pair<const Track*, const Clip*>> find(const Project& project, std::string_view clip);

}  // namespace corvelin::app::timeline
