#pragma once
// Moving or resizing a pane of the layout on the picture: the camera bubble, the screen, or a layout
// change's or the default layout's overlay. Nothing happens until the pointer has gone 2 px from the
// press; a move snaps like a clip's picture, a resize from a corner keeps the opposite corner where it
// was and scales both sides by one factor within the limits of what is resized. Every move starts
// again from the place and rectangle of the press.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/canvas_view/snap.h"
#include "app/canvas_view/source_item.h"
#include "core/geometry/point.h"
#include "core/geometry/rect.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::canvas_view {

enum class Corner { top_left, top_right, bottom_left, bottom_right };
inline constexpr Corner kCorners[] = {Corner::top_left, Corner::top_right, Corner::bottom_left, Corner::bottom_right};
// "tl", "tr", "bl", "br".
std::string_view corner_name(Corner corner);
// How near a corner, on both axes, a press starts a resize from it.
inline constexpr double kCornerReach = 7;

struct SourceDrag {
  Snap snap;
  Result<SourcePlace, std::string> start_place{unexpected(std::string())};
  std::optional<SourcePlace> place;  // none until a move first produces one
  std::string clip_id;
  Targets targets;
  std::optional<std::string> hint;
  Point press;      // window pixels
  Rect start_rect;  // window pixels
  Rect stage;       // the picture, window pixels
  Rect bounds;      // the look's content area, window pixels
  Rect rect;        // the pane as moved or resized, window pixels
  bool moved = false;
  LayoutSource source = LayoutSource::screen;
  std::optional<Corner> corner;  // none for a move
};

// The corner of `rect` within 7 px of the point on both axes, tried top-left, top-right, bottom-left,
// bottom-right.
std::optional<Corner> corner_at(const Rect& rect, Point at);

// A drag of `item` pressed at `press`; `others` are the rectangles it snaps to, window pixels.
SourceDrag start_source_drag(const SourceItem& item, std::optional<Corner> corner, const std::vector<Rect>& others,
                             const Rect& stage, Point press);
// One pointer step; true when the place changed. `free` turns snapping off for the step.
bool pointer(SourceDrag& drag, bool free, double x, double y);
// The framed overlay of a region or default placed over `rect` with its size scaled by `factor`.
std::optional<LayoutFrame> framed(const SourceDrag& drag, const SourcePlace& place, const Rect& rect, double factor);
// "Move Camera", "Resize Screen"... and the commands; none when no place was reached or it is the start's.
std::optional<std::pair<std::string, std::vector<EditCommand>>> step(const SourceDrag& drag);
// The project with the place's commands applied, for the live picture; none when any is refused.
std::optional<Project> previewed(const SourceDrag& drag, const Project& project);

}  // namespace corvelin::app::canvas_view
