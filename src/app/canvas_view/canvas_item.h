#pragma once
// What lies on the picture at a time, for pressing and dragging: each clip of a visible video track that
// draws there as a picture of its own (a video, a solid, a graphic or a title), topmost first, with where
// it lies as fractions of the picture and the position a move changes.

#include <optional>
#include <string>
#include <vector>

#include "app/inspector/panel.h"
#include "core/geometry/point.h"
#include "core/geometry/rect.h"
#include "core/time/time.h"

namespace corvelin {
struct Clip;
struct Project;
namespace render {
struct BuiltComposition;
}
}  // namespace corvelin

namespace corvelin::app::canvas_view {

struct CanvasItem {
  std::string clip_id;
  Rect hit;                                       // fractions of the picture, y down
  Point position{0.5, 0.5};                       // where a move starts from (see `items`)
  std::string name;                               // for the selection's chip
  std::optional<std::string> fixed;               // why it can't be dragged
  inspector::Kind kind = inspector::Kind::Video;  // Video, Graphic or Text

  friend bool operator==(const CanvasItem&, const CanvasItem&) = default;
};

// What the selection's chip calls the clip: "Title", "Section card", "Graphic", "Solid", else the name
// of its track ("Picture" when no track holds it).
std::string name_of(const Project& project, const Clip& clip);

// Why the clip's picture cannot be dragged, the first that holds: its track is locked; a slow move sets
// its place; its place is animated (two or more position keyframes; one does not fix it). None when it can.
std::optional<std::string> fixed_reason(const Project& project, const Clip& clip);

// Whether the clip is one the canvas picks: switched on, on a video track that is not hidden, under `time`,
// and read by the inspector as a video, a graphic or a title (so never a caption, nor a clip of the
// "Camera" or "Screen" track, whose panes stand for them), an adjustment layer excepted.
bool on_canvas(const Project& project, const Clip& clip, Time time);

// Topmost first: the tracks from the last to the first. A clip the composition does not place at the time
// (it draws nothing there) is left out, and so are the clips of the tracks a look lays out as panes: a
// pane and a picture never both answer one press. An item's position is the clip's picture properties'
// position; a title without them starts from its preset's; anything else from the middle.
std::vector<CanvasItem> items(const Project& project, const render::BuiltComposition& composition, Time time);

// Whether (x, y) lies in the rectangle, its edges included; never for a NaN point.
bool covers(const Rect& rect, double x, double y);

// The first item whose rectangle covers (x, y), fractions of the picture: the topmost picture there. A
// pointer into `items`, null when none does.
const CanvasItem* hit(const std::vector<CanvasItem>& items, double x, double y);
const CanvasItem* hit(std::vector<CanvasItem>&&, double, double) = delete;  // would point into a temporary

}  // namespace corvelin::app::canvas_view
