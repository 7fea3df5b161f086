// The look-track, look, zoom, pointer and motion-blur checks of project validation.

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/json/number_text.h"
#include "core/look/layout_presets.h"
#include "core/validation/project_validator.h"

namespace corvelin::project_validator {

namespace {

// Both limits are in flicks and inclusive: a region transition of exactly 2 s passes, one flick
// more is an error. The messages below spell the limits out as 2 and 10, so a change here needs
// one there.
constexpr std::int64_t kMaxRegionTransition = 2 * Time::per_second;
constexpr std::int64_t kMaxFade = 10 * Time::per_second;

// Zero and `max` itself pass; a negative time fails.
bool within(Time t, std::int64_t max) { return t.flicks >= 0 && t.flicks <= max; }

// Gets each look track that isn't a zoom track, so a video or audio track put among the look
// tracks ends up here too. The error about its kind doesn't end the check: its clips are still
// walked, and each one that isn't a layout region gets its own error.
void check_layout_track(const Track& track, Issues& issues) {
  if (track.kind == TrackKind::video || track.kind == TrackKind::audio) {
    issues.error(fmt::format("Look track \"{}\" is a {} track.", track.name, word_of(track.kind)), track.id);
  }
  if (!track.transitions.empty()) {
    issues.error(fmt::format("Layout track \"{}\" has transitions; a region carries its own.", track.name), track.id);
  }
  // The last layout region seen, not the last clip: a foreign clip is skipped before this is set,
  // so the regions on either side of it are still compared with each other.
  const Clip* previous = nullptr;
  for (const auto& clip : track.clips) {
    const LayoutRegion* region = clip.content.as_layout();
    if (!region) {
      issues.error(fmt::format("Clip {} on the Layout track isn't a layout region.", clip.id), clip.id);
      continue;
    }
    if (clip.duration.flicks < 1) issues.error(fmt::format("Layout region {} has no duration.", clip.id), clip.id);
    if (clip.start.flicks < 0) issues.error(fmt::format("Layout region {} starts before 0.", clip.id), clip.id);
    if (previous) {
      // Order is tested first, so a region that starts before its predecessor is reported as out
      // of order and not as an overlap as well. Touching is fine: after a region from 0 to 2, one
      // that starts at 2 passes and one that starts at 1 overlaps.
      if (clip.start < previous->start) {
        issues.error(fmt::format("Layout regions on \"{}\" are out of order.", track.name), clip.id);
      } else if (clip.start < end_of(*previous)) {
        issues.error(fmt::format("Layout regions {} and {} overlap.", previous->id, clip.id), clip.id);
      }
    }
    // Set before the checks below, because the region without any layout leaves the loop body
    // early and must still count as the predecessor of the next one.
    previous = &clip;
    if (!within(region->transition.duration, kMaxRegionTransition)) {
      issues.error(fmt::format("Layout region {}'s transition must be 0 to {} s.", clip.id, message_number_text(2)),
                   clip.id);
    }
    // Any one of the three is enough. Without them there is nothing left to check, so the clip
    // gets this single error and no more about its layout.
    if (!region->arrangement && !region->preset && !region->kind) {
      issues.error(fmt::format("Layout region {} has no preset, arrangement or kind.", clip.id), clip.id);
      continue;
    }
    if (region->arrangement) {
      if (auto text = region->arrangement->problem()) {
        issues.error(fmt::format("Layout region {}: {}.", clip.id, *text), clip.id);
      }
    }
    // Only a warning, since the region can still be shown from its own arrangement. Whether the
    // preset is found depends on the installed packs, so the same project may get this on one
    // machine and not on another.
    if (region->preset && !LayoutPresetCatalog::entry(*region->preset)) {
      issues.warning(fmt::format("Layout region {} names preset \"{}\", which no installed pack has; it shows its "
                                 "own arrangement.",
                                 clip.id, *region->preset),
                     clip.id);
    }
  }
}

// Gathers the project's own canvas and layout together with those of each format under a label,
// then runs one loop over each kind. The findings therefore come in groups: unknown formats first,
// then canvases, then layouts, then follow and fade.
void check_look(const Project& project, const ProjectLook& look, Issues& issues) {
  std::set<std::string_view> format_names;
  for (const auto& format : project.settings.alternateFormats) format_names.insert(format.name);
  // The pointers lead into `look`, which outlives these lists; the labels are owned strings
  // because those of the formats are built on the spot.
  std::vector<std::pair<std::string, const CanvasStyle*>> canvases;
  std::vector<std::pair<std::string, const LayoutChoice*>> layouts;
  if (look.canvas) canvases.emplace_back("canvas style", &*look.canvas);
  if (look.defaultLayout) layouts.emplace_back("default layout", &*look.defaultLayout);
  for (const auto& [name, format] : look.formats) {
    // An unknown name is no reason to skip the entry: its canvas and layout are still checked
    // below.
    if (!format_names.contains(name)) {
      issues.warning(
          fmt::format("The look has settings for format \"{}\", which isn't in settings.alternateFormats.", name),
          std::nullopt);
    }
    if (format.canvas) canvases.emplace_back(fmt::format("{} canvas style", name), &*format.canvas);
    if (format.defaultLayout) layouts.emplace_back(fmt::format("{} default layout", name), &*format.defaultLayout);
  }
  for (const auto& [label, canvas] : canvases) {
    if (auto text = canvas->problem()) issues.error(fmt::format("The {}: {}.", label, *text), std::nullopt);
  }
  for (const auto& [label, layout] : layouts) {
    // A layout choice without an arrangement of its own has nothing that can be checked here.
    if (!layout->arrangement) continue;
    if (auto text = layout->arrangement->problem()) {
      issues.error(fmt::format("The {}: {}.", label, *text), std::nullopt);
    }
  }
  // The problem text starts with its subject, as in "follow smoothing must be 0 to 1 s", so it
  // completes the sentence begun here.
  if (look.follow) {
    if (auto text = look.follow->problem()) issues.error(fmt::format("The project's {}.", *text), std::nullopt);
  }
  // One error covers both directions: a bad fade-in and a bad fade-out together still give a
  // single finding.
  if (look.fade && (!within(look.fade->fadeIn, kMaxFade) || !within(look.fade->fadeOut, kMaxFade))) {
    issues.error(fmt::format("The project fade must be 0 to {} s each way.", message_number_text(10)), std::nullopt);
  }
}

}  // namespace

// Walks the clips as check_layout_track does, with the same rules for order, overlap and foreign
// clips, but doesn't look at the track's kind: the caller picks the track. Findings come clip by
// clip, those on placement before those on the region itself.
std::vector<ValidationIssue> zoom_issues(const Track& track) {
  Issues issues;
  if (!track.transitions.empty()) {
    issues.error(fmt::format("Zoom track \"{}\" has transitions; a zoom carries its own ramps.", track.name), track.id);
  }
  const Clip* previous = nullptr;
  for (const auto& clip : track.clips) {
    const ZoomRegion* region = clip.content.as_zoom();
    if (!region) {
      issues.error(fmt::format("Clip {} on the Zoom track isn't a zoom region.", clip.id), clip.id);
      continue;
    }
    if (clip.duration.flicks < 1) issues.error(fmt::format("Zoom region {} has no duration.", clip.id), clip.id);
    if (clip.start.flicks < 0) issues.error(fmt::format("Zoom region {} starts before 0.", clip.id), clip.id);
    if (previous) {
      if (clip.start < previous->start) {
        issues.error(fmt::format("Zoom regions on \"{}\" are out of order.", track.name), clip.id);
      } else if (clip.start < end_of(*previous)) {
        issues.error(fmt::format("Zoom regions {} and {} overlap.", previous->id, clip.id), clip.id);
      }
    }
    // Set before the early `continue` below, so that a region that doesn't follow the pointer
    // still counts as the predecessor of the next.
    previous = &clip;
    if (auto text = region->problem()) issues.error(fmt::format("Zoom region {}: {}.", clip.id, *text), clip.id);
    if (!region->follow) continue;
    // Unset smoothing passes. Both ends of the range are allowed: 1.0 passes, 1.01 fails, and so
    // does NaN.
    if (auto s = region->follow->smoothing; s && !(std::isfinite(*s) && *s >= 0 && *s <= 1)) {
      issues.error(fmt::format("Zoom region {}'s follow smoothing must be 0 to {} s.", clip.id, short_number(1)),
                   clip.id);
    }
    if (region->target != LayoutSource::screen) {
      issues.warning(fmt::format("Zoom region {} follows the pointer on the camera's pane, which has none: it holds "
                                 "its centre.",
                                 clip.id),
                     clip.id);
    }
  }
  // The list is a member of a local, which a plain return would copy; std::move hands it over
  // instead.
  return std::move(issues.list);
}

// Reports the track counts first, then each zoom track, then the other look tracks, then the
// project's look. The tests compare the whole list in this order.
std::vector<ValidationIssue> look_issues(const Project& project) {
  Issues issues;
  std::vector<const Track*> layout_tracks;
  std::vector<const Track*> zoom_tracks;
  for (const auto& track : project.lookTracks) {
    if (track.kind == TrackKind::layout) layout_tracks.push_back(&track);
    if (track.kind == TrackKind::zoom) zoom_tracks.push_back(&track);
  }
  // One error however many there are, tied to the second track as the first one too many. The
  // surplus tracks are still checked below.
  if (layout_tracks.size() > 1) {
    issues.error(fmt::format("There are {} Layout tracks; a project has one.", layout_tracks.size()),
                 layout_tracks[1]->id);
  }
  if (zoom_tracks.size() > 1) {
    issues.error(fmt::format("There are {} Zoom tracks; a project has one.", zoom_tracks.size()), zoom_tracks[1]->id);
  }
  for (const Track* track : zoom_tracks) issues.append(zoom_issues(*track));
  for (const auto& track : project.lookTracks) {
    if (track.kind != TrackKind::zoom) check_layout_track(track, issues);
  }
  if (project.look) check_look(project, *project.look, issues);
  return std::move(issues.list);
}

// Goes through the media first, then the project's style, then the clips, because the clips are
// judged by the media map filled in the first step.
std::vector<ValidationIssue> pointer_issues(const Project& project) {
  Issues issues;
  // The keys are views of the ids inside `project`, which stays alive and unchanged while the map
  // is used.
  std::unordered_map<std::string_view, const MediaItem*> media;
  media.reserve(project.media.size());
  for (const auto& item : project.media) {
    media.emplace(item.id, &item);  // the first item of an id is the one clips show
    // The item is in the map by now even without a log. If two items share an id and only the
    // second has a log, a clip that shows this id still gets the warning below.
    if (!item.pointer) continue;
    if (auto text = item.pointer->problem()) issues.error(fmt::format("Media {}: {}.", item.id, *text), item.id);
    if (!item.hasVideo) {
      issues.error(fmt::format("Media {} has a pointer log but no picture to draw it on.", item.id), item.id);
    }
  }
  if (project.look && project.look->pointer) {
    const auto& style = *project.look->pointer;
    if (auto text = style.problem()) {
      issues.error(fmt::format("The project's pointer style: {}.", *text), std::nullopt);
    }
    // Being set is what counts: an empty list of ranges is an error here too.
    if (style.hiddenRanges) {
      issues.error("The project's pointer style has hidden ranges; they go on clips (hidePointer).", std::nullopt);
    }
  }
  auto check_clips = [&](const TrackList& tracks) {
    for (const auto& track : tracks) {
      for (const auto& clip : track.clips) {
        if (!clip.pointer) continue;
        if (auto text = clip.pointer->problem()) issues.error(fmt::format("Clip {}: {}.", clip.id, *text), clip.id);
        const MediaContent* shown = clip.content.as_media();
        // A clip that shows no media, such as text, is treated like one whose media id is unknown:
        // both give end(), which the next line tests before it reads the item.
        auto found = shown ? media.find(shown->mediaID) : media.end();
        if (found == media.end() || !found->second->pointer) {
          issues.warning(fmt::format("Clip {} has a pointer style but shows no pointer log.", clip.id), clip.id);
        }
      }
    }
  };
  check_clips(project.videoTracks);
  check_clips(project.audioTracks);
  return std::move(issues.list);
}

// Kept apart from look_issues, so a bad motion blur doesn't appear in that function's list.
std::vector<ValidationIssue> motion_blur_issues(const Project& project) {
  Issues issues;
  if (project.look && project.look->motionBlur) {
    if (auto text = motion_blur_problem(*project.look->motionBlur)) {
      issues.error(fmt::format("The project's look: {}.", *text), std::nullopt);
    }
  }
  return std::move(issues.list);
}

}  // namespace corvelin::project_validator
