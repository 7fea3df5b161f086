#pragma once
// The project-wide look of the canvas (its backdrop), the camera bubble and the pointer with its click
// ripples, each written back whole from what the project has now with the one value changed, so the
// command does not hang on how the edit merges it; a variable of the selected HTML visuals; and showing
// the selected clips in the Visual pane of a layout.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/inspector/field.h"
#include "app/inspector/field_input.h"
#include "app/inspector/id_source.h"
#include "app/timeline/edits.h"
#include "core/commands/edit_command.h"
#include "core/json/json_value.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::edit {

// setCanvasStyle with the merge patch, for the project's own style.
EditCommand canvas_patch(JSONValue patch);

// {"backdrop": the new backdrop} for `BackdropKind`, `BackdropGradient`, `BackdropColour` or
// `BackdropBlur`. A kind word of none of the three, or a blur of a backdrop that is not an image, keeps the
// backdrop the project has.
Result<JSONValue, std::string> backdrop(const Project& project, const Field& field, const FieldInput& value);

// setScene with the whole bubble, its `BubbleShape`, `BubbleSize`, `BubbleMirror` or `BubbleVisible` changed.
Result<EditCommand, std::string> bubble_change(const Project& project, const Field& field, const FieldInput& value);

// setPointerStyle and setClickRipples of the pointer in force with its `PointerSize`, `PointerHidesWhenIdle`,
// `ClickRipples` or `RippleColour` changed.
Result<std::vector<EditCommand>, std::string> pointer_change(const Project& project, const Field& field,
                                                             const FieldInput& value);

// The `variable`-th declared variable of every HTML visual among the clips set to `value`, checked against
// its declaration; a value equal to the declared default is cleared, so the clip follows it again. One
// refusal refuses the whole change.
Result<timeline::Edit, std::string> visual_change(const Project& project, const std::vector<std::string>& clips,
                                                  std::uint8_t variable, const FieldInput& value);

// The clips moved to the visual track (added, with an id from `ids`, when there is no unlocked one) and
// the layout preset applied over each clip's span. The preset must show the Visual pane.
Result<std::vector<EditCommand>, std::string> show_in_layout(const Project& project,
                                                             const std::vector<std::string>& clips,
                                                             std::string_view preset, IdSource& ids);

}  // namespace corvelin::app::inspector::edit
