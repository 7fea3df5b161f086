#pragma once
// What lies on the picture at a time, for pressing and dragging: each clip of a visible video track that
// draws there (a video, a graphic or a title), topmost first, with where it lies as fractions of the
// picture and the position a move changes.

#include <optional>
#include <string>
#include <vector>

#include "core/geometry/rect.h"
#include "core/geometry/point.h"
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
  Rect hit;                             // fractions of the picture, y down
  Point position{0.5, 0.5};             // the clip's transform position
  std::string name;                     // for the selection's chip
  std::optional<std::string> fixed;     // why it can't be dragged

  friend bool operator==(const CanvasItem&, const CanvasItem&) = default;
};

// What the selection's chip calls the clip: "Title", "Section card", "Graphic", "Solid", else the name
// of its track ("Picture" when no track holds it).
std::string name_of(const Project& project, const Clip& clip);

// Why the clip's picture cannot be dragged: its track is locked, or its place is animated (two or more
// position keyframes; one does not fix it). None when it can.
std::optional<std::string> fixed_reason(const Project& project, const Clip& clip);

// Whether the clip is one the canvas places: a video, graphic or title clip, switched on, on a track that
// is not hidden, under `time`.
bool on_canvas(const Project& project, const Clip& clip, Time time);

// Topmost first: the tracks from the last to the first. A clip the composition does not place at the time
// (it draws nothing there) is left out, and so are the clips of the tracks a look lays out as panes.
std::vector<CanvasItem> items(const Project& project, const render::BuiltComposition& composition, Time time);

}  // namespace corvelin::app::canvas_view
