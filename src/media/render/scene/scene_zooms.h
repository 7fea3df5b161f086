#pragma once
// The zoom state of a scene, built once per composition and output format: the follow camera, a copy of the
// Zoom track and the look's motion blur. Read-only afterwards; each frame asks it for its panes' zoom windows.

#include <optional>
#include <string>

#include "core/geometry/rect.h"
#include "core/model/track.h"
#include "media/render/scene/scene_follow.h"

namespace corvelin {

struct SceneZooms {
  static constexpr double kMotionBlur = 0.5;

  SceneFollow follow;
  std::optional<Track> zooms;  // only when the project's Zoom track has clips
  double motion_blur = kMotionBlur;

  static SceneZooms with_follow(const Project& project, const project_folder::ProjectFolder& folder,
                                const std::optional<std::string>& format, double width, double height);

  // The window (fractions of the source) that a pane of `source` with zoom weight `weight` shows at `time`;
  // `fill` unchanged when no zoom applies. `fill` is the pane's fill window, for the screen only.
  static std::optional<Rect> window(const SceneZooms& zooms, LayoutSource source, const std::optional<Rect>& fill,
                                    Time time, bool smooth, double weight);

  friend bool operator==(const SceneZooms&, const SceneZooms&) = default;
};

}  // namespace corvelin
