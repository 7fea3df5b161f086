#pragma once
// Planning a camera move on a clip: the move record and its four keyframes made from what was asked,
// and the edit that puts them on the clip (or takes a move off again). Planning never changes the
// project: it gives a label and the commands to commit as one batch, or a message saying why not.
// The pace a move takes when the ask sets none comes from the project's kit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/edit_command.h"
#include "core/geometry/point.h"
#include "core/kit/kit_tokens.h"
#include "core/look/camera_move.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/params/keyframe.h"
#include "core/result.h"

namespace corvelin {

// What was asked for. Times are seconds from the clip's start.
struct CameraMoveAsk {
  std::optional<double> strength{};  // absent: 50
  std::optional<double> start{};
  std::optional<double> duration{};
  std::optional<double> speed{};           // absent: the kit's
  std::optional<std::string> direction{};  // absent: the kind's default
  CameraMoveKind move = CameraMoveKind::push;
  std::optional<Interpolation> ease{};  // absent: the kit's (a whip has its own)

  friend bool operator==(const CameraMoveAsk&, const CameraMoveAsk&) = default;
};

// A move made for a clip: its record and two keyframes each of "video.transform.scale" and
// "video.transform.position", at the move's start and end.
struct MadeMove {
  CameraMove move;
  std::vector<Keyframe> scale;
  std::vector<Keyframe> position;

  friend bool operator==(const MadeMove&, const MadeMove&) = default;
};

// A label for the edit ("Add Push", "Remove Whip") and the commands that make it.
struct PlannedEdit {
  std::string label;
  std::vector<EditCommand> commands;

  friend bool operator==(const PlannedEdit&, const PlannedEdit&) = default;
};

// The kit's pace: the easing and speed of a move that asks for neither.
struct KitPace {
  Interpolation ease = Interpolation::easeInOut;
  double speed = 1;

  friend bool operator==(const KitPace&, const KitPace&) = default;
};

// "motion.ease" of linear, easeIn or easeOut, else easeInOut; "motion.speed" when a finite number,
// clamped to 0.5 to 2, else 1.
KitPace kit_pace(const Tokens& tokens);

namespace camera_moves {

// The clip when it is a camera take: a media clip on a video track whose media has the camera role.
Result<const Clip*, std::string> check_take(const Project& project, std::string_view clip_id);

// A move on a camera take. `anchor` is the person's centre in the take when known; `has_matte` whether
// the take's person matte exists (a dolly zoom needs it); `ease` and `speed` the kit's pace.
Result<PlannedEdit, std::string> plan(const Project& project, std::string_view clip_id, const CameraMoveAsk& ask,
                                      std::optional<Point> anchor, bool has_matte, Interpolation ease, double speed);
// A move on any media clip of a video track (a take, a still, a B-roll clip); never a dolly zoom.
Result<PlannedEdit, std::string> plan_on_picture(const Project& project, std::string_view clip_id,
                                                 const CameraMoveAsk& ask, std::optional<Point> anchor,
                                                 Interpolation ease, double speed);
// What the two above share once the clip is found: one updateClip carrying the move and its keyframes,
// which replace any earlier move and keyframes of the clip's scale and position.
Result<PlannedEdit, std::string> plan_for(const Project& project, const Clip& clip, const CameraMoveAsk& ask,
                                          std::optional<Point> anchor, bool has_matte, Interpolation ease,
                                          double speed);

// The move record and its keyframes, or why the ask cannot be made on the clip.
Result<MadeMove, std::string> made(const Project& project, const Clip& clip, const CameraMoveAsk& ask,
                                   std::optional<Point> anchor, Interpolation ease, double speed);

// One updateClip that takes the clip's move off with every keyframe of its scale and position.
Result<PlannedEdit, std::string> remove(const Project& project, std::string_view clip_id);

}  // namespace camera_moves

// The window of the picture that a camera-moved clip shows when its transform is at `scale` and (x, y)
// (keyframes already evaluated by the caller), against the clip's own transform; none for a clip
// without a camera move.
std::optional<Rect> camera_window(const Clip& clip, double scale, double x, double y);

}  // namespace corvelin
