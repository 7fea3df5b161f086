#pragma once
// Baking a look: a hand-off copy of a project in which everything the look adds to the picture (the panes'
// crop, place, size, corners, border and shadow, the switching between layouts, the zooms with their pointer
// follow, the canvas backdrop) is carried by plain clips: static placement, keyframes and standard style effects,
// a backdrop clip on its own bottom track, and a look reduced to its fade and aspect. An editor that knows no
// looks then shows nearly the same picture; what can't be carried that way comes back as notes for the user.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/colour/rgba.h"
#include "core/geometry/point.h"
#include "core/model/project.h"
#include "core/time/frame_rate.h"
#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/render/look/baked_plate.h"

namespace corvelin {

namespace project_folder {
class ProjectFolder;
}
namespace image {
class Context;
}

// One sampled placement of a clip. Lengths are px@1080: canvas pixels × 1080 / the canvas's shorter side.
struct LookBakerPose {
  double crop_left = 0;  // fractions of the source cut away on each side
  double crop_top = 0;
  double crop_right = 0;
  double crop_bottom = 0;
  RGBA border_colour{1, 1, 1, 1};  // of the inset border
  Point position{0.5, 0.5};        // where the source's centre lands, fractions of the canvas, y down
  double scale = 1;                // 1 fits the source inside the canvas
  double opacity = 1;
  double corner_radius = 0;
  double shadow_blur = 0;
  double shadow_distance = 0;
  double shadow_opacity = 0;  // percent
  double border_width = 0;

  friend bool operator==(const LookBakerPose&, const LookBakerPose&) = default;
};

// A clip's poses in time order, at timeline times.
using LookBakerPoses = std::vector<std::pair<Time, LookBakerPose>>;

struct BakedLook {
  Project project;
  std::vector<std::string> notes;   // for the user, in the order the bake made them
  std::optional<BakedPlate> plate;  // the backdrop picture, for gradient and picture backdrops
  std::uint64_t clips = 0;          // clips whose placement was rewritten
  std::uint64_t keyframes = 0;      // keyframes written over all of them

  friend bool operator==(const BakedLook&, const BakedLook&) = default;
};

namespace look_baker {

inline constexpr std::string_view kVisualsTrack = "trk_bakedvisuals";
inline constexpr std::string_view kBackdropTrack = "trk_bakedbackdrop";
inline constexpr std::string_view kBackdropClip = "clip_bakedbackdrop";
inline constexpr std::string_view kBackdropMedia = "med_bakedbackdrop";
inline constexpr std::string_view kBakedKey = "look.baked";

// The baked copy of `project`, first cut to `range` when one is given. `folder` is where pointer logs and picture
// backdrops are found; `plate_path` becomes the path of the backdrop picture's media item, where the caller is to
// store the plate. Never fails: a clip the bake can't use stays as it was, and a plate that can't be drawn leaves
// the copy without a backdrop (the failure goes to the diagnostic log). Plates are drawn through the process-wide
// context, or through `context`.
BakedLook bake(const Project& project, const std::optional<TimeRange>& range,
               const project_folder::ProjectFolder& folder, const std::string& plate_path);
BakedLook bake(const Project& project, const std::optional<TimeRange>& range,
               const project_folder::ProjectFolder& folder, const std::string& plate_path, image::Context& context);

// The times at which a clip is sampled: every point of the project's frame grid (counted from 0) from the clip's
// start to before its end; a clip that holds no grid point but lasts gets its middle on the 48 kHz grid, one of no
// length gets none. A rate without a positive frame length samples at 30 frames a second.
std::vector<Time> frame_times(const Clip& clip, const FrameRate& rate);

}  // namespace look_baker
}  // namespace corvelin
