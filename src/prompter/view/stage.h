#pragma once
// What the teleprompter window shows once the application has asked for it: the script, the reading cue,
// edge fades, scan lines, the voice-follow chip, the clocks and progress bars, the count-down and the closed
// label, later ones on top, all positioned within the window. Built afresh for every frame from the model
// and the cached text layout; the view does the frame's work (stepping the model, pushing settings) first.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/geometry/rect.h"
#include "prompter/model/scroll_model.h"
#include "prompter/view/text_layout.h"
#include "ui/element_tree/element.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"

namespace corvelin::ui {
class Window;
}

namespace corvelin::prompter {

// The grey of secondary labels.
inline constexpr std::uint32_t kMutedGrey = 0xA1A1A1;

// The rectangle the script is drawn in: beside or inside captured video, else the whole window; with the look
// mirrored, on the other side (the whole stage is flipped afterwards).
Rect script_area(const OverlaySettings& overlay, bool mirror, float width, float height);

// The stage's base colour: the kit's background when the colours read, else `background` (0xRRGGBB).
ui::Hsla stage_colour(const PrompterModel& model, std::uint32_t background);

// The reading cue's colour: the kit's accent when the colours read, else the look's cue colour.
ui::Hsla reading_cue_colour(const PrompterModel& model);

// The spoken word painted in the accent, when voice follow tracks with highlighting on.
std::optional<std::int64_t> spoken_word(const PrompterModel& model);

struct StageInput {
  const PrompterModel* model = nullptr;
  std::shared_ptr<const TextLayout> layout;  // none: no script is drawn
  PrompterState report;                      // this frame's figures for the bars
  float width = 0;
  float height = 0;
  std::uint32_t background = 0;
  bool app_gone = false;
  std::function<void(const ui::ScrollWheelEvent&, ui::Window&)> on_wheel;
  std::function<void(ui::Window&)> on_cancel;
};

// The window's element tree.
ui::AnyElement build_stage(const StageInput& input);

// What of the stage takes the pointer, laid out as `build_stage` lays it out and drawing nothing: the tree
// over a stage that is composited as a picture, which takes no input itself.
ui::AnyElement stage_input(const StageInput& input);

// One element covering the window in a flat colour: before "show", and with --fill.
ui::AnyElement flat_stage(ui::Hsla colour);

}  // namespace corvelin::prompter
