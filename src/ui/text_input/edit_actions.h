#pragma once
// What the text inputs' actions do to their text, the same in both: moves, selection, deletion, the
// clipboard and undo. A read-only input moves, selects and copies only. Enter, Escape and the area's
// Up and Down are the views' own, which know their lines and their listeners.

#include <string_view>

#include "ui/input/action.h"
#include "ui/text_input/clipboard.h"
#include "ui/text_input/edit_buffer.h"

namespace corvelin::ui {

struct EditOutcome {
  bool handled = false;       // the action is one of these, so it goes no further
  bool text_changed = false;  // the view emits a change
  bool operator==(const EditOutcome&) const = default;
};

EditOutcome perform_edit_action(const Action& action, EditBuffer& buffer, Clipboard& clipboard, bool read_only);

// Text typed at the keyboard, grouped with the typing before it for undo.
EditOutcome type_text(std::string_view text, EditBuffer& buffer, bool read_only);

}  // namespace corvelin::ui
