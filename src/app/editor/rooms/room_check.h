#pragma once
// The room check of the Editing room: every frame, before the library panel is built, it asks whether the
// panel fits beside the rail, 320 px of viewer, the inspector and the agent panel, folds it on its own when
// it does not, and brings it back only when it was the one that folded it. Its folds are never saved.

#include <optional>
#include <string>

#include "app/library_ui/library_ui.h"

namespace corvelin::app::editor {

struct RoomCheckInputs {
  float window_width = 0;
  std::optional<float> inspector;  // the inspector column's last recorded width; none before its first layout
  bool agent_shown = false;
  float agent_chosen = 340;  // the user's agent width, NaN before the first drag
};

struct RoomCheck {
  bool fits = false;
  float inspector = 0;
  float agent_term = 0;
  float needed = 0;
};

RoomCheck check_room(const RoomCheckInputs& inputs, std::optional<double> stored_library_width);

// What the check did to the panel: nothing, or a fold or restore to animate and mark the editor changed.
enum class RoomFold { none, folds, comes_back };

// Applies the check to the panel's state and returns the change; writes the log line for a change.
RoomFold apply_room_check(library_view::LibraryUi& library, const RoomCheckInputs& inputs);

// "corvelin-app: the library {word} on its own (window {W}, inspector {I}, panel {A})".
std::string room_fold_line(RoomFold fold, float window_width, const RoomCheck& check);

}  // namespace corvelin::app::editor
