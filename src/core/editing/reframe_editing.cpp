// Following the pointer: how reframed output formats follow it (with the reframe mode of the project or
// of one format), and which zooms on the screen's pane follow it.

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"
#include "core/editing/look_edit_steps.h"
#include "core/editing/zoom_editing.h"
#include "core/framing/zoom_track.h"

namespace corvelin::editing {

// Every check runs before anything is written: the changes are made to a copy of the look, and
// store_look puts it back in the last step. A refusal therefore leaves the project as it was, so a
// new check belongs above that call.
EditResult set_reframe(Project& project, const SetReframeArgs& args, EditContext&) {
  const bool reset = args.reset.value_or(false);
  // This asks whether a value was given, not whether it is true: follow = false is a request to
  // turn following off and must count.
  const bool follow_given = args.follow || args.smoothing || args.deadZone || args.comfortWidening;
  if (!args.mode && !follow_given && !reset)
    return unexpected(EditError::invalid("give mode, follow, smoothing, deadZone, comfortWidening or reset"));
  if (args.format) {
    TRY(require_alternate_format(project, *args.format));
    if (follow_given || reset)
      return unexpected(EditError::invalid(
          "follow, smoothing, deadZone, comfortWidening and reset are the project's; give them without format"));
  }

  ProjectLook look = look_copy(project);
  if (args.mode) {
    if (args.format) {
      look.formats[*args.format].reframe = args.mode;
    } else {
      look.reframe = args.mode;
    }
  }
  if (follow_given || reset) {
    // A reset starts from empty settings and then takes the values given beside it, so reset with
    // deadZone 0.5 keeps only the dead zone. Without reset, the values not given stay as they
    // were.
    ReframeFollow follow = reset ? ReframeFollow{} : look.follow.value_or(ReframeFollow{});
    if (args.follow) follow.enabled = args.follow;
    if (args.smoothing) follow.smoothing = args.smoothing;
    if (args.deadZone) follow.deadZone = args.deadZone;
    if (args.comfortWidening) follow.widens = args.comfortWidening;
    if (auto problem = follow.problem()) return unexpected(EditError::invalid(*problem));
    // Settings with nothing set are stored as no settings at all, so a reset doesn't leave an
    // empty record behind.
    if (follow == ReframeFollow{}) {
      look.follow.reset();
    } else {
      look.follow = follow;
    }
  }
  store_look(project, std::move(look));
  return {};
}

EditResult set_zoom_follow(Project& project, const SetZoomFollowArgs& args, EditContext&) {
  if (args.clipIDs.empty()) return unexpected(EditError::invalid("list the zooms"));
  const bool follow = args.follow.value_or(true);
  if (args.smoothing) {
    const double s = *args.smoothing;
    // NaN would pass both comparisons, hence the finite test; 0 and 1 themselves are accepted.
    if (!std::isfinite(s) || s < 0 || s > 1)
      return unexpected(EditError::invalid(fmt::format("smoothing must be 0 to {} s", "1")));
    if (!follow) return unexpected(EditError::invalid("smoothing is for a zoom that follows"));
  }
  for (const std::string& id : args.clipIDs) {
    const ItemLocation location = TRY(require_zoom(project, id));
    Track& track = *project.at_mut(location.track);
    TRY(require_unlocked(track));
    const ZoomRegion* named = track.clips[location.index].content.as_zoom();
    if (!named) return unexpected(EditError::invalid(fmt::format("clip {} isn't a zoom", id)));
    // Only turning the follow on is refused here; a camera zoom may still be told not to follow.
    if (follow && named->target != LayoutSource::screen)
      return unexpected(
          EditError::invalid(fmt::format("zoom {} is on the camera's pane, which has no pointer to follow", id)));

    // A chain of continued zooms plays as one zoom, so it follows as one.
    const ZoomRun run = track_zoom_run(track, location.index);
    // run.last is part of the run, so naming any zoom of a chain changes it from its first to its
    // last.
    for (std::size_t i = run.first; i <= run.last; ++i) {
      ZoomRegion* region = std::get_if<ZoomRegion>(&track.clips[i].content.value);
      if (!region) continue;
      if (!follow) {
        region->follow.reset();
      } else if (args.smoothing) {
        region->follow = ZoomFollow{args.smoothing, ZoomFollowSource::pointer};
      } else {
        // With no smoothing given, each zoom of the run keeps its own: one that had 0.3 s still
        // has it, while its neighbours begin to follow with none set.
        const std::optional<double> kept = region->follow ? region->follow->smoothing : std::nullopt;
        region->follow = ZoomFollow{kept, ZoomFollowSource::pointer};
      }
    }
  }
  return {};
}

}  // namespace corvelin::editing
