// The layout edits: the default layout of the project or of an output format, the layout regions of the
// Layout track, a preset laid over a stretch of time, and the scene's camera bubble and screen.

#include "core/editing/layout_editing.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/editing/edit_messages.h"
#include "core/editing/edit_operations.h"
#include "core/editing/look_edit_steps.h"
#include "core/editing/track_editing.h"
#include "core/look/layout_presets.h"

namespace corvelin::editing {

namespace {

constexpr Time kLongestLayoutTransition{1'411'200'000};  // 2 s
// A partial overlap up to a millisecond is tolerated; the dispatcher closes it after the edit.
constexpr std::int64_t kToleratedOverlap = 705'599;

// Whether [a, b) and [p, q) overlap with one inside the other or by more than a millisecond.
bool meet(Time a, Time b, Time p, Time q) {
  // The ranges are half open, so regions that merely touch don't meet.
  if (!(a < q && p < b)) return false;
  // Nesting counts however short the inner region is. Without this a region under a millisecond
  // could stand inside another one.
  const bool nested = (a <= p && q <= b) || (p <= a && b <= q);
  // 705,600 flicks are 1 ms, so regions at 0-4 and 3.9995-6 share 0.5 ms and pass, while an
  // overlap of exactly 1 ms is refused.
  return nested || (std::min(b, q) - std::max(a, p)).flicks > kToleratedOverlap;
}

// No transition passes, and so do both limits, 0 and 2 s. The limit in the message is written out
// by hand and has to follow kLongestLayoutTransition if that changes.
Result<void, EditError> check_transition(const std::optional<LayoutTransition>& transition) {
  if (transition && (transition->duration < Time{0} || transition->duration > kLongestLayoutTransition))
    return unexpected(EditError::invalid(fmt::format("a layout transition is 0 to {} s", "2.0")));
  return {};
}

// Points into the clip, or is null for other content. Replacing the clip's content makes the
// pointer invalid.
LayoutRegion* region_of(Clip& clip) { return std::get_if<LayoutRegion>(&clip.content.value); }

// The region's location on the Layout track, or the refusal for an identifier that is not one.
Result<ItemLocation, EditError> require_region(const Project& project, const std::string& id) {
  if (auto location = project.location_of_region(id)) return *location;
  // Tells a clip of another kind apart from an unknown identifier, so that the message can point
  // to the right command.
  if (clip_on_any_track(project, id))
    return unexpected(
        EditError::invalid(fmt::format("clip {} isn't a layout region; layouts of clips are applyLayout", id)));
  return unexpected(EditError::not_found(fmt::format("layout region {}", id)));
}

// The identifier is passed in, because the callers also record it in created_ids.
Clip new_region_clip(std::string id, LayoutRegion region, Time start, Time duration) {
  Clip clip = Clip::create(ClipContent::layout(std::move(region)), start, duration);
  clip.id = std::move(id);
  return clip;
}

std::string joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += (out.empty() ? "" : ", ") + id;
  return out;
}

}  // namespace

// Checks the preset before the arrangement and returns both in the form to be stored. An
// arrangement that is given wins over the one the preset would supply, and the preset's identifier
// is kept beside it. With neither given the choice comes back empty.
Result<LayoutChoice, EditError> layout_choice(const Project& project, const std::optional<std::string>& preset,
                                              const std::optional<LayoutArrangement>& arrangement) {
  const LayoutPresetEntry* entry = nullptr;
  if (preset) {
    // Stays null when no preset was asked for, so below it also tells whether there is one.
    entry = LayoutPresetCatalog::entry(*preset);
    if (!entry) {
      std::vector<std::string> ids;
      for (const LayoutPresetEntry& e : LayoutPresetCatalog::built_in()) ids.push_back(e.id);
      return unexpected(
          EditError::invalid(fmt::format("no layout preset \"{}\"; the presets are {}", *preset, joined(ids))));
    }
  }
  if (arrangement) {
    if (auto problem = arrangement->problem())
      return unexpected(EditError::invalid(fmt::format("layout arrangement: {}", *problem)));
  }
  LayoutChoice choice;
  if (entry) choice.preset = entry->id;
  if (arrangement) {
    choice.arrangement = arrangement->sanitized();
  } else if (entry) {
    // A preset alone is turned into a concrete arrangement here, fitted to the project's present
    // camera bubble or to the default one if the project has no look. The result is stored with
    // the choice.
    const LayoutBubble bubble = project.look ? project.look->bubble() : LayoutBubble::defaults();
    choice.arrangement = entry->fitted_arrangement(bubble);
  }
  return choice;
}

// Shared by adding, moving and applying a preset, so that regions made by these edits keep to the
// same limits.
Result<void, EditError> check_region_range(Time start, Time duration) {
  if (start < Time{0}) return unexpected(EditError::invalid("a layout region can't start before 0"));
  // Allows for a flick lost in rounding: a region one flick under the minimum passes, one that is
  // two flicks short is refused.
  if (duration.flicks <= kShortestRegion.flicks - 2)
    return unexpected(
        EditError::invalid(fmt::format("a layout region is at least {} s long, so its move has room to read", "0.3")));
  return {};
}

// Returns the first layout track. With create set the result always holds a value, which is why
// callers may dereference it directly; without it the result is empty when there is no such track.
std::optional<TrackLocation> layout_track_location(Project& project, bool create, EditContext& context) {
  for (std::size_t i = 0; i < project.lookTracks.size(); ++i)
    if (project.lookTracks[i].kind == TrackKind::layout) return TrackLocation{TrackKind::layout, i};
  if (!create) return std::nullopt;
  Track track;
  track.id = context.make_id("trk");
  track.name = "Layout";
  track.kind = TrackKind::layout;
  // Mode cut makes the new track take part in the take's ripple edits.
  track.rippleMode = RippleMode::cut;
  // Recorded before the track is moved into the list, since its identifier goes with it.
  context.created_ids.push_back(track.id);
  project.lookTracks.push_back(std::move(track));
  return TrackLocation{TrackKind::layout, project.lookTracks.size() - 1};
}

// Names a region for messages: its identifier, followed by its name in brackets if it has one.
std::string region_name(const Clip& clip) {
  if (clip.content.as_layout() && clip.name) return fmt::format("{} ({})", clip.id, *clip.name);
  return clip.id;
}

// Replaces the default layout of the project, or of one output format. Calling it with neither a
// preset nor an arrangement clears that default.
EditResult set_default_layout(Project& project, const SetDefaultLayoutArgs& args, EditContext&) {
  if (args.format) TRY(require_alternate_format(project, *args.format));
  // Stays empty if nothing was chosen, and storing the empty value is what clears the default.
  std::optional<LayoutChoice> choice;
  if (args.preset || args.arrangement) choice = TRY(layout_choice(project, args.preset, args.arrangement));

  ProjectLook look = look_copy(project);
  if (args.format) {
    // Creates the entry if the format has none yet. Clearing can therefore leave an empty entry,
    // which is erased again below.
    FormatLook& entry = look.formats[*args.format];
    entry.defaultLayout = std::move(choice);
    if (entry.is_empty()) look.formats.erase(*args.format);
  } else {
    look.defaultLayout = std::move(choice);
  }
  // The edit is made on a copy of the look and written back here, after the checks have passed.
  store_look(project, std::move(look));
  return {};
}

// Range, choice, transition and identifier are checked before the Layout track is looked up,
// because that step may create the track.
EditResult add_layout_region(Project& project, const AddLayoutRegionArgs& args, EditContext& context) {
  const Time start = args.range.start;
  const Time duration = args.range.duration;
  TRY(check_region_range(start, duration));
  const bool chosen = args.preset || args.arrangement;
  // Custom says nothing about what to show, so on its own it is not enough. Another kind can stand
  // without a preset or an arrangement.
  if (!chosen && (!args.kind || *args.kind == LayoutKind::custom))
    return unexpected(EditError::invalid("give the region a preset, an arrangement or a kind"));
  TRY(check_transition(args.transition));

  LayoutRegion region;
  // Without a transition in the arguments the region gets the default one.
  region.transition = args.transition.value_or(LayoutTransition::defaults());
  if (chosen) {
    const LayoutChoice choice = TRY(layout_choice(project, args.preset, args.arrangement));
    region.preset = choice.preset;
    region.arrangement = choice.arrangement;
  }
  // A region with a preset or an arrangement is custom already.
  if (args.kind && !(chosen && *args.kind == LayoutKind::custom)) region.kind = args.kind;

  std::string id = args.id ? *args.id : context.make_id("clip");
  if (project.all_ids().contains(id)) return unexpected(EditError::invalid(fmt::format("ID {} is already in use", id)));

  const TrackLocation where = *layout_track_location(project, true, context);
  // A track that was just created holds no regions, so the overlap test below can refuse only on
  // one that was there before.
  Track& track = *project.at_mut(where);
  TRY(require_unlocked(track));
  for (const Clip& c : track.clips) {
    if (meet(start, start + duration, c.start, end_of(c)))
      return unexpected(EditError::overlap(
          fmt::format("layout region {} is there ({}); change it with setLayoutRegion, or put this one over it with "
                      "applyLayoutPreset",
                      region_name(c), span_text(c))));
  }
  // The identifier is copied here, because it is moved into created_ids afterwards.
  track.clips.push_back(new_region_clip(id, std::move(region), start, duration));
  // The region was appended at the end, so the track has to be put back in order of time.
  track_sort_clips(track);
  context.created_ids.push_back(std::move(id));
  return {};
}

// Changes what the arguments give and leaves the rest of the region alone. The kind is handled
// last, so it is judged against the preset and arrangement of the same call.
EditResult set_layout_region(Project& project, const SetLayoutRegionArgs& args, EditContext&) {
  const ItemLocation location = TRY(require_region(project, args.clipID));
  Track& track = *project.at_mut(location.track);
  TRY(require_unlocked(track));
  Clip& clip = track.clips[location.index];
  LayoutRegion* found = region_of(clip);
  if (!found) return unexpected(EditError::invalid(fmt::format("clip {} isn't a layout region", args.clipID)));
  // A copy that the steps below edit; it replaces the clip's content at the end.
  LayoutRegion region = *found;

  if (args.range) {
    TRY(check_region_range(args.range->start, args.range->duration));
    const Time a = args.range->start;
    const Time b = a + args.range->duration;
    for (const Clip& c : track.clips) {
      // The region is not compared with itself, so it can move within its own old span, for
      // example from 2-5 to 3-6.
      if (c.id != clip.id && meet(a, b, c.start, end_of(c)))
        return unexpected(
            EditError::overlap(fmt::format("layout region {} is there ({})", region_name(c), span_text(c))));
    }
    clip.start = a;
    clip.duration = args.range->duration;
  }
  if (args.preset) {
    // If an arrangement comes with the preset, layout_choice keeps the preset's identifier but
    // uses that arrangement.
    const LayoutChoice choice = TRY(layout_choice(project, args.preset, args.arrangement));
    region.preset = choice.preset;
    region.arrangement = choice.arrangement;
    // A region without a kind is a custom one, shown by its preset or arrangement, so an earlier
    // kind has to go.
    region.kind.reset();
  } else if (args.arrangement) {
    if (auto problem = args.arrangement->problem())
      return unexpected(EditError::invalid(fmt::format("layout arrangement: {}", *problem)));
    // The preset stays, so the region reads as that preset customised.
    region.arrangement = args.arrangement->sanitized();
    region.kind.reset();
  }
  if (args.transition) {
    TRY(check_transition(args.transition));
    region.transition = *args.transition;
  }
  if (args.kind) {
    if (*args.kind == LayoutKind::custom) {
      // Looks at the edited copy, so a preset given in this call counts as well as one that the
      // region already had.
      if (!region.preset && !region.arrangement)
        return unexpected(EditError::invalid("a custom layout region needs a preset or an arrangement"));
      region.kind.reset();
    } else {
      // The preset and arrangement stay stored beside the kind, so a later change to custom can
      // take them up again.
      region.kind = args.kind;
    }
  }
  // From here on found no longer points to a valid region.
  clip.content = ClipContent::layout(std::move(region));
  // Has to come last: sorting can move the regions, and the reference clip may then stand for a
  // different one.
  track_sort_clips(track);
  return {};
}

EditResult remove_layout_region(Project& project, const RemoveLayoutRegionArgs& args, EditContext&) {
  if (args.clipIDs.empty()) return unexpected(EditError::invalid("list the layout regions to remove"));
  for (const std::string& id : args.clipIDs) {
    // Looked up anew for every identifier, because a removal shifts the places of the regions
    // after it. An identifier listed twice is not found the second time.
    const ItemLocation location = TRY(require_region(project, id));
    Track& track = *project.at_mut(location.track);
    TRY(require_unlocked(track));
    std::erase_if(track.clips, [&](const Clip& c) { return c.id == id; });
  }
  return {};
}

// Lays a preset over a range and clears what was there, where add_layout_region would refuse. It
// warns about regions that vanish completely and about leftovers too short to keep.
EditResult apply_layout_preset(Project& project, const ApplyLayoutPresetArgs& args, EditContext& context) {
  if (!args.range) {
    // Words without a range mean that no time was found for them, which calls for a different hint
    // than giving neither.
    if (args.words)
      return unexpected(EditError::invalid(fmt::format(
          "\"{}\" wasn't found in the timeline's transcripts (or there are none yet: `nimbrello wait transcript`); "
          "give a range instead",
          args.words->text)));
    return unexpected(EditError::invalid("give a range or the words to cover"));
  }
  TimeRange range = *args.range;
  // A range that is too short is lengthened from its start instead of refused. The warning appears
  // only for words, whose length the user didn't set directly.
  if (range.duration < kShortestRegion) {
    range.duration = kShortestRegion;
    if (args.words)
      context.warn(
          fmt::format("The words take under {} s, so the region runs to {}.", "0.3", display_text(range.end())));
  }
  // The duration is long enough by now, so what can still be refused here is a start before 0.
  TRY(check_region_range(range.start, range.duration));
  TRY(check_transition(args.transition));
  const LayoutChoice choice = TRY(layout_choice(project, args.preset, std::nullopt));

  const TrackLocation where = *layout_track_location(project, true, context);
  Track& track = *project.at_mut(where);
  TRY(require_unlocked(track));

  // Collects the identifiers before clearing and strikes out those still present afterwards. What
  // remains was replaced completely; a region that was only trimmed keeps its identifier and isn't
  // listed.
  IdSet before;
  for (const Clip& c : track.clips) before.insert(c.id);
  track_clear(track, range, context);
  for (const Clip& c : track.clips) before.erase(c.id);
  if (!before.empty()) {
    const std::vector<std::string> replaced(before.begin(), before.end());
    context.warn(fmt::format("Replaced layout region{} {}.", replaced.size() > 1 ? "s" : "", joined(replaced)));
  }

  const Time end = range.end();
  // Clearing can leave a piece under the minimum length at either side of the range. With a region
  // at 0-4 and a range of 0.2-4, the 0.2 s in front is removed. Short regions that don't touch the
  // range are left alone.
  std::erase_if(track.clips, [&](const Clip& c) {
    const bool remnant = c.duration < kShortestRegion && (end_of(c) == range.start || c.start == end);
    if (remnant)
      context.warn(fmt::format("Removed what was left of layout region {} ({} s): too short to show.", c.id,
                               two_decimal_seconds(c.duration)));
    return remnant;
  });

  // The kind stays unset, so the region is shown by its preset.
  LayoutRegion region;
  region.preset = choice.preset;
  region.arrangement = choice.arrangement;
  region.transition = args.transition.value_or(LayoutTransition::defaults());
  std::string id = context.make_id("clip");
  track.clips.push_back(new_region_clip(id, std::move(region), range.start, range.duration));
  track_sort_clips(track);
  context.created_ids.push_back(std::move(id));
  return {};
}

// Edits a copy of the look and stores it at the end, so a refused screen doesn't leave a changed
// camera bubble behind.
EditResult set_scene(Project& project, const SetSceneArgs& args, EditContext&) {
  if (!args.camera && !args.screen) return unexpected(EditError::invalid("give camera, screen or both"));
  ProjectLook look = look_copy(project);
  const auto within = [](double v, double lo, double hi) { return v >= lo && v <= hi; };  // false for NaN
  if (args.camera) {
    const LayoutBubble& bubble = *args.camera;
    if (!within(bubble.center.x, 0, 1) || !within(bubble.center.y, 0, 1))
      return unexpected(EditError::invalid("the camera bubble's centre is a point on the canvas, 0 to 1 each way"));
    // Both limits are allowed. They are repeated as text in the message and have to be changed
    // together with it.
    if (!within(bubble.relativeHeight, 0.08, 1))
      return unexpected(
          EditError::invalid(fmt::format("the camera bubble's relativeHeight is {} to {}", "0.08", "1.0")));
    look.camera = bubble;
  }
  if (args.screen) {
    const ScreenPlacement& screen = *args.screen;
    // The centre may lie outside the canvas by up to its full size each way, unlike that of the
    // camera bubble.
    if (!within(screen.center.x, -1, 2) || !within(screen.center.y, -1, 2))
      return unexpected(EditError::invalid("the screen's centre is -1 to 2 each way (a sliver stays on the canvas)"));
    // Zero is refused and 2 is allowed. Stated as what must hold and then negated, so that NaN
    // fails too.
    if (!(screen.scale > 0 && screen.scale <= 2))
      return unexpected(EditError::invalid(fmt::format("the screen's scale is above 0 and at most {}", "2.0")));
    look.screen = screen;
  }
  project.look = std::move(look);
  return {};
}

}  // namespace corvelin::editing
