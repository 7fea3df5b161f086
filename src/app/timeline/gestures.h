#pragma once
// The pointer gestures of the timeline surface: scrubbing the ruler, a press on a block that selects,
// moves or trims it with a live preview, and drawing a region on the Zoom or Layout lane (create.h).
// The Timeline's press, drag and release run them; this header holds what a gesture remembers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/timeline/block_kind.h"
#include "app/timeline/create.h"
#include "app/timeline/edits.h"
#include "app/timeline/geometry.h"
#include "core/time/time.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::timeline {

// What a release without movement does to the selection.
enum class Click { Deselect, Narrow, Keep };

// The pointer's shape over the timeline.
enum class CursorKind { Default, Resize, Grab, Crosshair };

struct ScrubGesture {};

// A press on a block with the Select tool, until the release.
struct BlockDrag {
  bool snapped = false;  // the last measure put the moving edge on a snap target
  double snap_at = 0;    // seconds; where the snap line goes while snapped
  std::string clip;
  std::vector<double> targets;      // snap targets, ascending, without what moves
  std::vector<std::string> moving;  // the pressed block first
  std::optional<Edit> edit;         // the edit the gesture would make now
  std::optional<std::string> refusal;
  std::size_t lane = 0;
  Time origin;  // the block's start and duration at the press
  Time length;
  Point press;
  double grab = 0;  // seconds: the anchor (the pressed edge) less the pointer's time at the press
  std::int64_t revision = 0;
  std::shared_ptr<const Lanes> preview_lanes;  // the project as the edit would leave it
  std::shared_ptr<const Project> preview_project;
  bool moved = false;  // the pointer has left the dead zone
  Edge edge = Edge::Body;
  Click click = Click::Keep;
  BlockKind kind = BlockKind::Take;
};

using Gesture = std::variant<ScrubGesture, BlockDrag, CreateDrag>;

// How far the pointer moves before a press becomes a drag, and how near a snap target pulls.
inline constexpr double dead_zone = 4;
inline constexpr double snap_reach = 6;

// The target within 6 pixels of the time, the nearer of the two around it (the earlier on a tie); none
// when neither is in reach.
std::optional<double> snap_time(const std::vector<double>& targets, double seconds, double pps);

}  // namespace corvelin::app::timeline
