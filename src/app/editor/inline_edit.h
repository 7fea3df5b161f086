#pragma once
// The inspector's one inline edit as the editor holds it: the model's record of the field being typed
// into (or the font being picked), the single-line input itself, the subscription to its events, and the
// pending commit of a template field's paused typing. Dropping it ends all four.

#include <optional>
#include <vector>

#include "app/inspector/field_edit.h"
#include "ui/core/subscription.h"
#include "ui/core/task.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::editor {

struct InlineEdit {
  inspector::FieldEdit edit;
  ui::Entity<ui::TextInput> input;
  std::vector<ui::Subscription> events;
  // The wait after the last keystroke; a new keystroke replaces it, so only the last one commits.
  std::optional<ui::Task<void>> typing;
};

}  // namespace corvelin::app::editor
