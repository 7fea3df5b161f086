/*
 * Chooses where a new visual goes on the timeline and how large a layout's Visual pane is. Both
 * track functions return a track ID; when they need a new track they append its command to the
 * caller's batch, and the project itself is only read. They differ when matching tracks are taken:
 * visual_track adds another one, while layout_visual_track refuses. The preset lookup accepts only
 * presets that show the pane, and its result feeds the size calculation.
 */
#include "api/ops/visuals/visual_tracks.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "api/ops/visuals/visual_store.h"
#include "core/commands/edit_command.h"
#include "core/ids/ids.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"
#include "media/render/geometry/layout_resolver.h"

namespace corvelin::visuals {
namespace {

bool shows_visual(const LayoutPresetEntry& entry) {
  const std::vector<LayoutSource> shown = sources(entry.arrangement);
  return std::find(shown.begin(), shown.end(), LayoutSource::visual) != shown.end();
}

// The shared stretch is the earlier end minus the later start, and it must be longer than zero.
// For a clip from 2 to 5, a span from 4 to 6 gives 5 - 4 = 1 and overlaps; a span from 5 to 8
// gives 5 - 5 = 0, so clips may touch.
bool overlaps(const Clip& clip, Time start, Time duration) {
  return std::min(clip.start + clip.duration, start + duration) - std::max(clip.start, start) > Time{0};
}

// First in the track's stored order. The pointer refers into the track and lasts only as long as
// its clip list is unchanged.
const Clip* first_overlapping(const Track& track, Time start, Time duration) {
  for (const Clip& clip : track.clips)
    if (overlaps(clip, start, duration)) return &clip;
  return nullptr;
}

bool open_over(const Track& track, Time start, Time duration) {
  return !track.locked && !first_overlapping(track, start, duration);
}

std::string new_track(std::string name, std::vector<EditCommand>& commands) {
  // The ID is made here and not left to the command, so later commands in the same batch can name
  // the track before it exists. The caller must therefore append its clip command after this one.
  std::string id = ids::make("trk");
  commands.emplace_back(AddTrackArgs{TrackKind::video, std::move(name), std::nullopt, id, RippleMode::follow});
  return id;
}

// Uses the same test as visual_layout_preset, so the refusals suggest only presets with the pane.
std::string visual_presets() {
  std::string out;
  for (const LayoutPresetEntry& entry : LayoutPresetCatalog::built_in()) {
    if (!shows_visual(entry)) continue;
    if (!out.empty()) out += ", ";
    out += entry.id;
  }
  return out;
}

}  // namespace

Result<std::string, ServiceError> visual_track(const Project& project, const std::optional<std::string>& track_id,
                                               Time start, Time duration, std::vector<EditCommand>& commands) {
  if (track_id) {
    const Track* track = project.track(*track_id);
    if (!track)
      return unexpected(ServiceError::create(ServiceErrorCode::notFound, fmt::format("No track {}.", *track_id)));
    // Compares addresses, which relies on project.track returning a pointer into the project's own
    // lists. A track found there but not among the video tracks is reported as audio.
    const bool video = std::any_of(project.videoTracks.begin(), project.videoTracks.end(),
                                   [&](const Track& t) { return &t == track; });
    if (!video) return unexpected(bad(fmt::format("{} is an audio track; a visual goes on a video track.", *track_id)));
    return track->id;
  }
  // Track order decides, not the name: an open "Graphics" track that comes before an open
  // "Visuals" one is chosen.
  for (const Track& track : project.videoTracks) {
    if ((track.name == "Visuals" || track.name == "Graphics") && open_over(track, start, duration)) return track.id;
  }
  // Also reached when matching tracks exist but are locked or occupied, so a project can end up
  // with several tracks of this name.
  return new_track("Visuals", commands);
}

Result<std::string, ServiceError> layout_visual_track(const Project& project, Time start, Time duration,
                                                      std::vector<EditCommand>& commands) {
  const std::string name = project.look ? project.look->visual_track_name() : std::string("Visuals");
  // Gathered first so that "no such track" and "none of them open" stay distinct: the former adds
  // a track, the latter is refused.
  std::vector<const Track*> candidates;
  for (const Track& track : project.videoTracks)
    if (track.name == name) candidates.push_back(&track);
  for (const Track* track : candidates)
    if (open_over(*track, start, duration)) return track->id;
  if (candidates.empty()) return new_track(name, commands);
  // The list can't be empty here. With several blocked tracks, the message describes this one
  // only.
  const Track& first = *candidates.front();
  if (first.locked) {
    return unexpected(bad(fmt::format("The {} track (the layout's Visual pane) is locked. Unlock it first.", name)));
  }
  if (const Clip* busy = first_overlapping(first, start, duration)) {
    return unexpected(bad(fmt::format(
        "The {} track (the layout's Visual pane) already plays {} there ({} to {}). Place this one beside it, or "
        "remove that one first.",
        name, busy->name.value_or(busy->id), display_text(busy->start), display_text(busy->start + busy->duration))));
  }
  return unexpected(bad(fmt::format("The {} track is taken there.", name)));
}

Result<const LayoutPresetEntry*, ServiceError> visual_layout_preset(const std::string& text) {
  // The returned pointer is borrowed from the lookup; nothing is copied, and a successful result
  // is never null.
  const LayoutPresetEntry* entry = LayoutPresetCatalog::entry(trim_whitespace_and_newlines(text));
  if (!entry) {
    return unexpected(bad(fmt::format("layout: there's no preset \"{}\". The ones with the Visual pane are {}.", text,
                                      visual_presets())));
  }
  if (!shows_visual(*entry)) {
    return unexpected(
        bad(fmt::format("layout: {} doesn't show the Visual pane, so the picture wouldn't be in it. Use one of {}.",
                        entry->id, visual_presets())));
  }
  return entry;
}

std::pair<std::int64_t, std::int64_t> layout_pane_size(const Project& project, const LayoutPresetEntry& preset) {
  // A project without a look, screen placement or canvas style is measured with
  // default-constructed ones, so the calculation needs no separate path.
  const ProjectLook look = project.look.value_or(ProjectLook{});
  const ScreenPlacement screen = look.screen.value_or(ScreenPlacement{});
  const auto width = static_cast<double>(project.settings.width);
  const auto height = static_cast<double>(project.settings.height);
  // These values are matched by position. Width and height are both doubles, so swapping them
  // would still compile and give a wrong pane.
  const LookGeometry geometry{look.canvas_in(std::nullopt).value_or(CanvasStyle{}),
                              std::nullopt,
                              width,
                              height,
                              screen.center.x,
                              screen.center.y,
                              screen.scale};
  const std::optional<Rect> box =
      layout_resolver::pane_box(preset.fitted_arrangement(look.bubble()), LayoutSource::visual, geometry);
  // Both sides must reach 2 pixels, whatever their sign. A box of 640.5 by 360.2 gives 641 by 360;
  // one of 1920 by 1 fails on its height, and the canvas size is returned instead.
  if (box && std::abs(box->width) >= 2 && std::abs(box->height) >= 2) {
    return {round_half_away<std::int64_t>(std::abs(box->width)), round_half_away<std::int64_t>(std::abs(box->height))};
  }
  return {project.settings.width, project.settings.height};
}

}  // namespace corvelin::visuals
