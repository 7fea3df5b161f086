/*
 * Gathers a project's follow camera, Zoom track and motion blur into one value, then answers per
 * frame which part of a source a pane shows. The track's state at that time is adjusted by the
 * follow camera, scaled by the pane's weight and applied inside the pane's fill window.
 */
#include "media/render/scene/scene_zooms.h"

#include <algorithm>

#include "core/framing/zoom_track.h"
#include "core/model/project.h"

namespace corvelin {

SceneZooms SceneZooms::with_follow(const Project& project, const project_folder::ProjectFolder& folder,
                                   const std::optional<std::string>& format, double width, double height) {
  SceneZooms scene;
  scene.follow = SceneFollow::make(project, folder, format, width, height);
  if (const Track* track = zoom_track(project); track && !track->clips.empty()) scene.zooms = *track;
  if (project.look && project.look->motionBlur) scene.motion_blur = *project.look->motionBlur;
  return scene;
}

std::optional<Rect> SceneZooms::window(const SceneZooms& zooms, LayoutSource source, const std::optional<Rect>& fill,
                                       Time time, bool smooth, double weight) {
  // Negated so that a NaN weight also returns `fill`.
  if (!(weight > 0) || !zooms.zooms) return fill;
  const std::optional<ZoomState> state = track_zoom(*zooms.zooms, time);
  if (!state || state->target != source || !(state->amount > 0)) return fill;
  ZoomState drawn = SceneFollow::adjusted(zooms.follow, *state, source, smooth, time.seconds());
  drawn.amount *= std::min(weight, 1.0);
  const Rect base = fill.value_or(Rect{0, 0, 1, 1});
  const Rect window = drawn.window(base, 1, 1);
  // A zoom that changes nothing keeps an absent `fill` absent instead of returning the full unit
  // rectangle.
  if (window != base) return window;
  return fill;
}

}  // namespace corvelin
