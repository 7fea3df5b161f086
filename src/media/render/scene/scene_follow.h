#pragma once
// The follow camera of a scene, computed once per composition and output format: the path of the window a
// filled output format shows of the screen recording, and one camera per pointer-following zoom run. Every
// per-frame question is answered from these paths without reading files again. Positions and windows are
// fractions of the screen recording; times are timeline seconds.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/rect.h"
#include "core/look/zoom_state.h"
#include "media/render/pointer/follow_camera.h"

namespace corvelin {

struct Project;
struct Track;
namespace project_folder {
class ProjectFolder;
}

struct SceneFollowZoomRun {
  FollowCamera camera;
  double start = 0;
  double end = 0;
  double level = 1.5;       // 1 to 4
  double window_width = 1;  // the fill window the run was planned in; 1 without one
  friend bool operator==(const SceneFollowZoomRun&, const SceneFollowZoomRun&) = default;
};

struct SceneFollow {
  static constexpr double kSmoothing = 0.45;  // seconds
  static constexpr double kDeadZone = 0.28;   // of the window

  std::optional<std::pair<double, double>> window;  // fill window size; only when smaller than the recording
  std::vector<SceneFollowZoomRun> runs;             // in Zoom track order
  std::optional<FollowCamera> fill_path;
  bool widens = true;

  // `format` names the alternate output format, none for the main one; `width` and `height` are the canvas's.
  static SceneFollow make(const Project& project, const project_folder::ProjectFolder& folder,
                          const std::optional<std::string>& format, double width, double height);
  // The pointer moves of a screen track's clips, on the timeline, sorted by time.
  static std::vector<PointerMove> moves(const Track& track, const Project& project,
                                        const project_folder::ProjectFolder& folder);
  // `window` centred on the fill camera at `time`; only its size is used. Unchanged without a fill path.
  static Rect fill_window(const SceneFollow& follow, const Rect& window, bool smooth, double time);
  // The zoom to draw at `time`: a following run's level and camera centre, zoomed out when the camera lags.
  static ZoomState adjusted(const SceneFollow& follow, const ZoomState& zoom, LayoutSource source, bool smooth,
                            double time);

  friend bool operator==(const SceneFollow&, const SceneFollow&) = default;
};

}  // namespace corvelin
