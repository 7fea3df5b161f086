/*
 * Turns what the user does to blocks on the timeline into labelled lists of commands, leaving the
 * project itself untouched. The builders that may find nothing to do return an empty result, and
 * the Timeline methods at the end treat that as no edit. Those methods check locks first, tell the
 * user why a request is refused, then call a builder and pack its result with the current
 * revision. trim_limits gives the range for a trimmed edge, and trim_rippling doesn't hold the
 * time to it. preview tries commands on a copy and words a failure as a sentence.
 */
#include "app/timeline/edits.h"

#include "app/timeline/timeline.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "core/dispatch/apply_on_copy.h"
#include "core/json/enum_words.h"
#include "core/json/utf8.h"
#include "core/review/edit_author.h"
#include "core/text/unicode_text.h"
#include "core/validation/project_validator.h"

namespace corvelin::app::timeline {

namespace {

// The divisor used when a clip's speed is zero, negative or NaN, so that the trim sums below never
// divide by zero.
constexpr double smallest_speed = std::numeric_limits<double>::denorm_min();

// True for media that can play no longer than its source. A clip that holds its edges, loops or
// freezes a frame can be drawn out past it, so trims don't count its source length.
bool source_bound(const Clip& clip) {
  return clip.content.as_media() != nullptr && clip.holdEdges != true && clip.loop != true && !clip.freezeFrame;
}

// Seconds onto the 48 kHz grid.
Time on_grid(double seconds) { return Time::from_seconds(seconds); }

std::string locked_sentence(const Lane& lane) { return fmt::format("{} is locked.", lane.name); }

}  // namespace

// The revision is the one the edit was worked out on. If the project has moved on by the commit,
// the mismatch shows that the times may no longer fit.
EditBatch Edit::batch(std::int64_t revision) const {
  EditBatch out = EditBatch::create(label, commands);
  out.expectedRevision = revision;
  return out;
}

// Neither the clip nor the time is checked here, unlike in split_at, so the caller must know that
// the time falls inside the clip.
Edit split(std::string_view clip, Time at) {
  return Edit{"Split Clip", {BladeArgs{.at = at, .clipIDs = std::vector<std::string>{std::string(clip)}}}};
}

// With a selection, the selected clips that the time crosses are split. Without one, it is a
// single clip: the first found under the time on an unlocked track in cut mode.
std::optional<Edit> split_at(const Project& project, const std::set<std::string>& selection, Time at) {
  std::vector<std::string> taken;
  if (!selection.empty()) {
    std::set<std::string> groups;
    for (const std::string& id : selection) {
      const auto found = find(project, id);
      if (!found) continue;
      const Clip& clip = *found->second;
      // Both ends are excluded, as a cut there would leave an empty piece: a clip at 2-6 can be
      // split at 4 but not at 2 or 6.
      if (!(clip.start < at && at < end_of(clip))) continue;
      // A link group goes in once, by its first member. This has to follow the time test, or a
      // member away from the time would use up the group and keep out the one that is crossed.
      if (clip.linkGroup && !groups.insert(*clip.linkGroup).second) continue;
      taken.push_back(id);
    }
  } else {
    for (const Track* track : project.video_and_audio_tracks()) {
      if (track->rippleMode != RippleMode::cut || track->locked) continue;
      const auto across = std::find_if(track->clips.begin(), track->clips.end(),
                                       [&](const Clip& c) { return c.start < at && at < end_of(c); });
      if (across != track->clips.end()) {
        taken.push_back(across->id);
        // Stops at the first track with a hit, so clips under the same time on later tracks aren't
        // named.
        break;
      }
    }
  }
  if (taken.empty()) return std::nullopt;
  return Edit{"Split Clip", {BladeArgs{.at = at, .clipIDs = std::move(taken)}}};
}

std::optional<Edit> move_take(Time start, Time duration, Time to) {
  const Time end = start + duration;
  // Dropping a take on itself changes nothing: for 4-6, a target of 4, 5 or 6 gives no edit, while
  // 7 does.
  if (to == start || to == end || (start < to && to < end)) return std::nullopt;
  return Edit{"Move Clip", {MoveTimeArgs{.range = TimeRange{start, duration}, .to = to}}};
}

std::optional<Edit> move_follow(const std::vector<std::string>& ids, Time delta,
                                const std::optional<std::string>& target_track) {
  // A target track is a move in itself, even with no shift in time; the delta is then left unset
  // instead of being sent as zero.
  if (delta == Time{} && !target_track) return std::nullopt;
  MoveClipsArgs args{.clipIDs = ids, .includeLinked = true, .mode = MoveMode::place};
  if (delta != Time{}) args.delta = delta;
  args.toTrackID = target_track;
  return Edit{target_track ? "Move to Track" : "Move Clip", {std::move(args)}};
}

Edit zoom_range(std::string_view clip, Time start, Time duration) {
  return Edit{"Zoom Change", {SetZoomArgs{.clipID = std::string(clip), .range = TimeRange{start, duration}}}};
}

Edit layout_range(std::string_view clip, Time start, Time duration) {
  return Edit{"Layout Change", {SetLayoutRegionArgs{.clipID = std::string(clip), .range = TimeRange{start, duration}}}};
}

// Returns the earliest and latest time the edge may be dragged to. Linked clips are trimmed
// together, so each member adds its own limits, restated as times of the pressed clip's edge, and
// the tightest ones win.
std::optional<std::pair<Time, Time>> trim_limits(const Project& project, BlockKind kind, std::string_view clip,
                                                 bool end_edge) {
  const auto pressed = find(project, clip);
  if (!pressed) return std::nullopt;
  const Clip& p = *pressed->second;
  const Time shortest = kind == BlockKind::Take || kind == BlockKind::Floating ? shortest_clip : shortest_region;
  std::vector<std::string> group = project.linked_clip_ids(clip);
  // The pressed clip has to be measured even when the project lists no linked clips for it.
  if (group.empty()) group.emplace_back(clip);

  std::optional<Time> lowest;
  std::optional<Time> highest;
  const auto raise_lowest = [&](Time t) { lowest = lowest ? std::max(*lowest, t) : t; };
  const auto lower_highest = [&](Time t) { highest = highest ? std::min(*highest, t) : t; };
  for (const std::string& id : group) {
    const auto found = find(project, id);
    if (!found) continue;
    const Track& track = *found->first;
    const Clip& c = *found->second;
    // How much the clip can shrink. It is held at zero because a clip already under the shortest
    // length would otherwise be forced to grow.
    const Time spare = std::max(Time{}, c.duration - shortest);
    const double speed = c.speed > smallest_speed ? c.speed : smallest_speed;  // 0 and NaN alike
    const bool bound = source_bound(c);
    if (end_edge) {
      raise_lowest(end_of(p) - spare);
      if (const std::optional<Time> length = bound ? project.source_limit(c) : std::nullopt) {
        // Source time runs at the clip's speed. With a 20 s source, a clip that starts at source
        // 10 and lasts 4 s at speed 2 uses 8 s; the 2 s left play in 1 s, so the end may move 1 s
        // later.
        const Time used = on_grid(c.duration.seconds() * c.speed);
        lower_highest(end_of(p) + on_grid((*length - c.sourceStart - used).seconds() / speed));
      }
      // Takes aren't held by their neighbours, but other kinds stop at the next clip. The search
      // takes the first match, so it counts on the track's clips being in start order.
      if (kind != BlockKind::Take) {
        const auto next = std::find_if(track.clips.begin(), track.clips.end(),
                                       [&](const Clip& other) { return other.start >= end_of(c); });
        if (next != track.clips.end()) lower_highest(next->start - end_of(c) + end_of(p));
      }
    } else {
      lower_highest(p.start + spare);
      // The start can go back only as far as there is source before it: 3 s of source at speed 2
      // allows 1.5 s.
      if (bound) raise_lowest(p.start - on_grid(c.sourceStart.seconds() / speed));
      if (kind != BlockKind::Take) {
        // Normally finds the clip itself, so the one before it is the neighbour to stop at. With
        // none before it, the limit is time zero.
        const auto first_after = std::find_if(track.clips.begin(), track.clips.end(),
                                              [&](const Clip& other) { return other.start >= c.start; });
        const Time before_end = first_after == track.clips.begin() ? Time{} : end_of(*std::prev(first_after));
        raise_lowest(before_end - c.start + p.start);
      }
    }
  }
  const Time edge = end_edge ? end_of(p) : p.start;
  const Time low = lowest.value_or(Time{});
  const Time high = highest.value_or(farthest);
  // The edge's present place is kept inside the range even if the clip already breaks a limit. An
  // end at 6 that its source would hold to 5.5 can stay at 6 but go no later, so pressing it
  // doesn't make it jump.
  return std::pair{std::max(std::min(low, edge), Time{}), std::max(high, edge)};
}

// Regions are sent as a whole new range, clips as an edge and a time. For a block at 2-5, moving
// the end to 7 gives a range from 2 lasting 5 s, and moving the start to 3 gives one from 3
// lasting 2 s.
std::optional<Edit> trim_rippling(const Project& project, BlockKind kind, std::string_view clip, bool end_edge, Time to,
                                  bool ripple) {
  const auto found = find(project, clip);
  if (!found) return std::nullopt;
  const Clip& c = *found->second;
  TimeRange range;
  if (end_edge) {
    if (to == end_of(c)) return std::nullopt;
    range = TimeRange{c.start, to - c.start};
  } else {
    if (to == c.start) return std::nullopt;
    range = TimeRange{to, end_of(c) - to};
  }
  switch (kind) {
    case BlockKind::Take:
    case BlockKind::Floating:
      // Ripple is passed on for takes alone; a floating clip is trimmed without it whatever the
      // caller asks.
      return Edit{"Trim Clip",
                  {TrimArgs{.clipID = std::string(clip),
                            .edge = end_edge ? ClipEdge::end : ClipEdge::start,
                            .to = to,
                            .ripple = kind == BlockKind::Take && ripple,
                            .includeLinked = true}}};
    case BlockKind::Zoom: return zoom_range(clip, range.start, range.duration);
    case BlockKind::Layout: return layout_range(clip, range.start, range.duration);
  }
  return std::nullopt;
}

Edit update_track(std::string_view track, std::string label, std::string key, JSONValue value) {
  JSONObject patch;
  patch.set(std::move(key), std::move(value));
  return Edit{std::move(label), {UpdateTrackArgs{.trackID = std::string(track), .patch = JSONValue(std::move(patch))}}};
}

Edit cycle_ripple_mode(std::string_view track, std::string_view name, RippleMode mode) {
  // The order is cut, follow, off and back to cut. The same word goes into the label and the
  // patch, so the two can't disagree.
  const RippleMode next = mode == RippleMode::cut      ? RippleMode::follow
                          : mode == RippleMode::follow ? RippleMode::off
                                                       : RippleMode::cut;
  const std::string_view word = word_of(next);
  return update_track(track, fmt::format("Set {} to {}", name, word), "rippleMode", JSONValue(word));
}

// Sorts the selection by kind and gives one edit with a command for each kind present, so a mixed
// delete is a single batch.
std::optional<Edit> delete_rippling(const Project& project, const std::set<std::string>& selection, const Lanes& lanes,
                                    bool ripple) {
  if (lanes.lanes.empty()) return std::nullopt;
  std::vector<std::string> floating;
  std::vector<std::string> takes;
  std::vector<std::string> zooms;
  std::vector<std::string> layouts;
  for (const std::string& id : selection) {
    const Lane* lane = lanes.lane_of(id);
    // One id that is on no lane calls off the whole delete, rather than deleting part of the
    // selection.
    if (lane == nullptr) return std::nullopt;
    switch (block_kind(*lane)) {
      case BlockKind::Floating: floating.push_back(id); break;
      case BlockKind::Take: takes.push_back(id); break;
      case BlockKind::Zoom: zooms.push_back(id); break;
      case BlockKind::Layout: layouts.push_back(id); break;
    }
  }
  if (selection.empty()) return std::nullopt;

  // Clip units: each link group once, each clip without one (or no longer there) once.
  std::set<std::string> groups;
  std::size_t units = 0;
  for (const std::vector<std::string>* ids : {&floating, &takes}) {
    for (const std::string& id : *ids) {
      const auto found = find(project, id);
      if (found && found->second->linkGroup) {
        // The set is shared by floating clips and takes, so a group with members in both still
        // counts as one unit.
        if (groups.insert(*found->second->linkGroup).second) ++units;
      } else {
        ++units;
      }
    }
  }

  Edit edit{"Delete Clip", {}};
  std::size_t kinds = 0;
  if (!floating.empty()) {
    // Floating clips are removed without ripple even when it is on; the caller's setting reaches
    // the takes alone.
    edit.commands.push_back(RemoveClipsArgs{.clipIDs = floating, .ripple = false, .includeLinked = true});
    ++kinds;
  }
  if (!takes.empty()) {
    edit.commands.push_back(RemoveClipsArgs{.clipIDs = takes, .ripple = ripple, .includeLinked = true});
    ++kinds;
  }
  if (!zooms.empty()) {
    edit.commands.push_back(RemoveZoomArgs{.clipIDs = zooms});
    ++kinds;
  }
  if (!layouts.empty()) {
    edit.commands.push_back(RemoveLayoutRegionArgs{.clipIDs = layouts});
    ++kinds;
  }
  if (kinds == 1 && !zooms.empty()) edit.label = "Zoom Change";
  if (kinds == 1 && !layouts.empty()) edit.label = "Layout Change";
  // Comes last so that it overrides the labels above. A take and a zoom together read "Delete
  // Clips", as do two unlinked takes, while two zooms have no clip units and stay "Zoom Change".
  if (kinds >= 2 || units > 1) edit.label = "Delete Clips";
  return edit;
}

// Returns the project as it would be after the commands, or the reason it can't be. The caller's
// project isn't changed.
Result<Project, std::string> preview(const Project& project, std::span<const EditCommand> commands) {
  auto applied = apply_on_copy(project, commands, EditContext::defaults());
  if (!applied) {
    const EditFailure& failure = applied.error();
    // The position is given only when there are several commands, counted from one: a failure at
    // index 1 of 3 reads "Command 2 of 3: ...".
    const std::string text = commands.size() == 1 ? failure.error.to_string()
                                                  : fmt::format("command {} of {}: {}", failure.index + 1,
                                                                commands.size(), failure.error.to_string());
    return unexpected(reason(text));
  }
  // Commands can all apply and still leave a project that breaks the rules, so the result is
  // validated too. Issues below error severity don't stop it.
  for (const ValidationIssue& issue : project_validator::validate(applied.value().project)) {
    if (issue.severity == Severity::error) return unexpected(reason(issue.message));
  }
  return std::move(applied).value().project;
}

std::string reason(std::string_view text) {
  if (text.empty()) return {};
  std::size_t first = 0;
  // Measures the first character in bytes, since it may take several; raising a single byte would
  // break a letter such as "é".
  utf8::decode_next(text, first);
  if (first == 0) first = 1;  // a byte that starts no character stays as it is
  return to_upper(text.substr(0, first)) + std::string(text.substr(first));
}

// The user's own steps, and those without an author, show the label alone; others get the author's
// name in brackets.
std::string step_name(std::string_view label, std::string_view author) {
  const std::string name = label.empty() ? std::string("Edit") : std::string(label);
  if (author.empty() || author == edit_author::user) return name;
  return fmt::format("{} ({})", name, author_name(author));
}

std::string author_name(std::string_view author) {
  // The shared display name cuts at "-" and "_"; a space cuts the same way here.
  std::string cut(author);
  std::replace(cut.begin(), cut.end(), ' ', '-');
  return edit_author::display_name(cut);
}

// Searches the tracks one by one and returns the first match. The pointers lead into the project
// passed in, so they last only until it goes away or its clips are changed.
std::optional<std::pair<const Track*, const Clip*>> find(const Project& project, std::string_view clip) {
  for (const Track* track : project.video_audio_and_look_tracks()) {
    for (const Clip& c : track->clips) {
      if (c.id == clip) return std::pair{track, &c};
    }
  }
  return std::nullopt;
}

// --- The timeline's commands over its selection.

TimelineMsg Timeline::split_at_playhead(Time at, Instant now) {
  // A locked clip that the time crosses refuses the whole split, while one elsewhere in the
  // selection doesn't matter. With nothing selected this loop does nothing, and split_at passes
  // over locked tracks itself.
  for (const std::string& id : selection) {
    const Lane* lane = lanes->lane_of(id);
    const Block* block = lanes->block_of(id);
    if (lane != nullptr && lane->locked && block != nullptr && block->start < at &&
        at < block->start + block->duration) {
      say(locked_sentence(*lane), now);
      return msg::None{};
    }
  }
  const std::optional<Edit> edit = split_at(*project, selection, at);
  if (!edit) {
    say("Nothing to split at the playhead.", now);
    return msg::None{};
  }
  return msg::Edit{edit->batch(revision)};
}

TimelineMsg Timeline::delete_selection(Instant now) {
  if (selection.empty()) return msg::None{};
  // Stricter than the split: one locked block anywhere in the selection refuses the whole delete.
  for (const std::string& id : selection) {
    if (const Lane* lane = lanes->lane_of(id); lane != nullptr && lane->locked) {
      say(locked_sentence(*lane), now);
      return msg::None{};
    }
  }
  const std::optional<Edit> edit = delete_rippling(*project, selection, *lanes, ripple);
  if (!edit) return msg::None{};
  return msg::Edit{edit->batch(revision)};
}

TimelineMsg Timeline::cycle_ripple(std::size_t lane, Instant now) {
  // The index is checked before the lane is read, and a lane without an id has no track to update.
  if (lane >= lanes->lanes.size() || lanes->lanes[lane].id.empty()) return msg::None{};
  const Lane& l = lanes->lanes[lane];
  if (l.locked) {
    say(locked_sentence(l), now);
    return msg::None{};
  }
  return msg::Edit{cycle_ripple_mode(l.id, l.name, l.ripple).batch(revision)};
}

}  // namespace corvelin::app::timeline
