#pragma once
// The panes of the layout at a time that show the screen recording, the camera or the visual, for
// picking and dragging on the picture: where each lies, and what a drag of it changes (the camera
// bubble, the screen's place in the scene, the layout change in force or the default layout), or the
// sentence that says why it cannot be moved. Topmost first.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/geometry/rect.h"
#include "core/look/layout.h"
#include "core/look/project_look.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {
struct EditCommand;
struct Project;
namespace render {
struct BuiltComposition;
}
}  // namespace corvelin

namespace corvelin::app::canvas_view {

// What a drag of a pane edits.
struct SourcePlace {
  struct Bubble {
    LayoutBubble bubble;
    friend bool operator==(const Bubble&, const Bubble&) = default;
  };
  struct Screen {
    ScreenPlacement placement;
    friend bool operator==(const Screen&, const Screen&) = default;
  };
  struct Region {
    std::string clip;  // the layout region's clip
    LayoutArrangement arrangement;
    friend bool operator==(const Region&, const Region&) = default;
  };
  struct Default {
    std::optional<std::string> preset;
    LayoutArrangement arrangement;
    friend bool operator==(const Default&, const Default&) = default;
  };
  std::variant<Bubble, Screen, Region, Default> value;

  // The one command the place stands for.
  std::vector<EditCommand> commands() const;
  // A region's or default's overlay with this frame (or bubble); anything else unchanged.
  SourcePlace with_frame(const LayoutFrame& frame) const;
  SourcePlace with_bubble(const LayoutBubble& bubble) const;
  // The overlay of a region's or default's arrangement, when it has one.
  const LayoutOverlay* overlay() const;

  friend bool operator==(const SourcePlace&, const SourcePlace&) = default;
};

struct SourceItem {
  Result<SourcePlace, std::string> place{unexpected(std::string())};  // the error: why it cannot move
  std::string clip;                                                   // the clip feeding the source at the time
  std::string name;                                                   // "Screen", "Camera" or "Visual"
  std::optional<std::string> hint;                                    // said once when a drag starts
  Rect rect;                                                          // fractions of the canvas
  Rect bounds;  // the look's content area, fractions of the canvas
  LayoutSource source = LayoutSource::screen;

  friend bool operator==(const SourceItem&, const SourceItem&) = default;
};

// "Screen", "Camera" or "Visual".
std::string source_name(LayoutSource source);

// Empty without a look or with an empty canvas.
std::vector<SourceItem> source_items(const Project& project, const render::BuiltComposition& composition, Time time);

}  // namespace corvelin::app::canvas_view
