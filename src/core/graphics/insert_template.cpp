/*
 * Turns a timeline template into clips, tracks, media and transitions of a project.
 * `insert_template` first builds every clip into a list of `Placed` without touching the tracks'
 * contents, then `make_room` checks or clears the space for the chosen mode, and only then are the
 * clips added and joined by transitions. The list keeps the template's clip order, because
 * transitions name their clips by position in it. New ids are drawn from the shared `EditContext`,
 * so the order of the calls decides which id each item gets.
 */
#include "core/graphics/insert_template.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "core/editing/track_editing.h"
#include "core/model/track_queries.h"

namespace corvelin::editing {
namespace {

// A finished clip waiting for its track. Its start may still move while room is being made.
struct Placed {
  TrackLocation track;
  Clip clip;
};

// The track a template clip names (its name ignoring case, and its kind), made when there is none.
Result<TrackLocation, EditError> track_for(Project& project, const TemplateClip& template_clip, EditContext& context) {
  if (const Track* track = project.track_named(template_clip.track, template_clip.track_kind))
    if (const auto location = project.location_of_track(track->id)) return *location;
  // `add_track` records the new track's id last in `created_ids`, which is how the next line finds
  // it.
  TRY(add_track(project, AddTrackArgs{.kind = template_clip.track_kind, .name = template_clip.track}, context));
  return *project.location_of_track(context.created_ids.back());
}

// Must run before the clips are added, or a template's own clips would count as obstacles or be
// cleared and shifted with the rest. Only insert mode changes the starts in `placed`.
EditResult make_room(Project& project, const Template& t, Time at, InsertMode mode, std::vector<Placed>& placed,
                     EditContext& context) {
  switch (mode) {
    case InsertMode::place:
      for (const auto& p : placed) {
        const Track& track = *project.at(p.track);
        // Looks only at clips already on the track, so overlaps among the template's own clips are
        // not noticed here.
        if (!track_is_free(track, TimeRange{p.clip.start, p.clip.duration}, {}))
          return unexpected(EditError::overlap(fmt::format("\"{}\" already has a clip between {} and {}", track.name,
                                                           display_text(p.clip.start), display_text(end_of(p.clip)))));
      }
      return {};
    case InsertMode::overwrite:
      for (const auto& p : placed)
        track_clear(*project.at_mut(p.track), TimeRange{p.clip.start, p.clip.duration}, context);
      return {};
    case InsertMode::insert: {
      IdSet tracks;
      for (const auto& p : placed) tracks.insert(project.at(p.track)->id);
      const Time point = insertion_point(project, at, tracks, context);
      // The insertion point can differ from the requested time: asked for 10.01 beside a cut at
      // 10, each clip moves back by 0.01 and keeps its offset from the others.
      for (auto& p : placed) p.clip.start += point - at;
      return ripple_open(project, point, t.duration, tracks, IdSet{}, true, context);
    }
  }
  return {};
}

// The placed clip at a template position, or the refusal naming the position.
Result<const Placed*, EditError> clip_at(const std::vector<Placed>& placed, std::int64_t position,
                                         std::string_view template_id) {
  if (position < 0 || static_cast<std::uint64_t>(position) >= placed.size())
    return unexpected(EditError::invalid(
        fmt::format("template {} has a transition on clip {}, which it doesn't have", template_id, position)));
  // The pointer refers into `placed`, so it holds only while that list is not changed.
  return &placed[static_cast<std::size_t>(position)];
}

EditResult add_transitions(Project& project, const Template& t, const std::vector<Placed>& placed,
                           EditContext& context) {
  for (const auto& tt : t.transitions) {
    const Placed* from = tt.from ? TRY(clip_at(placed, *tt.from, t.id)) : nullptr;
    const Placed* to = tt.to ? TRY(clip_at(placed, *tt.to, t.id)) : nullptr;
    if (!from && !to)
      return unexpected(EditError::invalid(fmt::format("template {} has a transition with no clip", t.id)));
    // One end may be missing, for a transition at the start or end of a single clip; with two
    // ends, both must be on one track.
    if (from && to && !(from->track == to->track))
      return unexpected(
          EditError::invalid(fmt::format("template {} has a transition between clips on different tracks", t.id)));
    Transition transition;
    transition.id = context.make_id("tr");
    transition.type = tt.transition_type;
    transition.direction = tt.direction;
    transition.duration = tt.duration;
    if (from) transition.fromClipID = from->clip.id;
    if (to) transition.toClipID = to->clip.id;
    if (tt.sound) {
      const Placed* sound = TRY(clip_at(placed, *tt.sound, t.id));
      if (sound->track.kind != TrackKind::audio)
        return unexpected(EditError::invalid(
            fmt::format("template {} gives a transition a sound that isn't on an audio track", t.id)));
      transition.soundClipID = sound->clip.id;
    }
    // At least one end exists by now, and if both do they share the track, so either one can name
    // it.
    const std::string track_id = project.at((from ? from : to)->track)->id;
    TRY(add_transition(project, AddTransitionArgs{.trackID = track_id, .transition = std::move(transition)}, context));
  }
  return {};
}

}  // namespace

// Tracks and media are added to the project while the clips are still being checked, so after an
// error the caller has to discard the project it passed in.
EditResult insert_template(Project& project, const InsertTemplateArgs& args, EditContext& context) {
  const Template& t = args.template_name;
  const Time at = args.at;
  if (at < Time{}) return unexpected(EditError::invalid("templates can't start before 0"));
  if (t.clips.empty()) return unexpected(EditError::invalid(fmt::format("template {} has no clips", t.id)));
  const auto clips = t.filled(args.values.value_or(std::map<std::string, std::string>{}));
  std::optional<std::string> link_group;
  // A single clip has nothing to be linked to, and no id is drawn for it.
  if (clips.size() >= 2) link_group = context.make_id("lnk");

  const std::string tag = fmt::format("template:{}", t.id);
  std::vector<Placed> placed;
  for (const auto& template_clip : clips) {
    const TrackLocation location = TRY(track_for(project, template_clip, context));
    Clip clip = template_clip.clip;
    clip.id = context.make_id("clip");
    // Replaces the start stored in the template: an offset of 1 inserted at 4 starts at 5.
    clip.start = template_clip.offset + at;
    clip.linkGroup = link_group;
    if (std::find(clip.tags.begin(), clip.tags.end(), tag) == clip.tags.end()) clip.tags.push_back(tag);
    if (template_clip.media_path)
      clip.content =
          ClipContent::media(TRY(media_id_for(*template_clip.media_path, template_clip.media, project, t.id, context)));
    const Track& track = *project.at(location);
    if (track.locked) return unexpected(EditError::locked(fmt::format("track \"{}\" is locked", track.name)));
    TRY(check_content(clip, track, project));
    TRY(check_source(clip, project));
    placed.push_back({location, std::move(clip)});
  }

  TRY(make_room(project, t, at, args.mode.value_or(InsertMode::place), placed, context));
  for (auto& p : placed) {
    context.created_ids.push_back(p.clip.id);
    // The clip is not moved out, since `add_transitions` still reads its id from `placed`.
    track_add(*project.at_mut(p.track), p.clip);
  }
  return add_transitions(project, t, placed, context);
}

// A path already in the project wins, and the template's own media item is then ignored.
Result<std::string, EditError> media_id_for(const std::string& path, const std::optional<MediaItem>& media,
                                            Project& project, std::string_view template_id, EditContext& context) {
  for (const auto& item : project.media)
    if (item.path == path) return item.id;
  if (!media)
    return unexpected(
        EditError::not_found(fmt::format("media {} for template {}; add it to the project first", path, template_id)));
  MediaItem item = *media;
  item.path = path;
  // The id must be free among all ids of the project, not just those of media, as clips and tracks
  // share the same space.
  if (item.id.empty() || project.all_ids().contains(item.id)) item.id = context.make_id("med");
  // Copied first, because the item is moved away in the next call.
  std::string id = item.id;
  TRY(add_media(project, AddMediaArgs{.item = std::move(item)}, context));
  return id;
}

}  // namespace corvelin::editing
