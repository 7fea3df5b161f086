/*
 * Builds the button in one of two forms, chosen by `action_live`. The live form gets a face and a
 * click listener that sends the field, the panel's targets and a prepared input to
 * `inspector_commit`; the other gets a forced resting look. Both are then marked and wrapped the
 * same way.
 */
#include "app/editor/inspector_view/action_row.h"

#include <utility>

#include "app/controls/face.h"
#include "app/editor/on_editor.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/wide_button.h"
#include "app/inspector/field_input.h"

namespace corvelin::app::editor::inspector_view {

bool action_live(const inspector::Field& field, bool locked) {
  using inspector::Field;
  // An unlocked card passes at once; a locked one only for these three words.
  return !locked || field.word == Field::Reveal || field.word == Field::HevcExtensions ||
         field.word == Field::LookAgain;
}

ui::Div action_view(Editor& e, const inspector::Field& field, const std::string& label,
                    const std::optional<std::string>& value, bool locked, const inspector::Panel& panel,
                    ui::Context<Editor>& cx) {
  const std::string id = field.action_mark();
  const bool live = action_live(field, locked);
  ui::Div button = wide_button_shape(id, label);
  if (live) {
    button = controls::face(std::move(button), controls::ControlKind::secondary);
    // Tests whether a value is present, not whether it has text, so an empty string is still sent
    // as text.
    const inspector::FieldInput sent = value ? inspector::FieldInput::text(*value) : inspector::FieldInput::flag(true);
    // The listener holds copies of the field, targets and input, so it does not rely on this
    // call's references when the click comes.
    button.on_click(on_editor<ui::ClickEvent>(
        cx.weak_entity(), [field, targets = panel.targets, sent](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
          ed.inspector_commit(field, targets, sent, c);
        }));
  } else {
    button = controls::forced(std::move(button), controls::ControlKind::secondary, controls::ControlState::rest);
  }
  ui::Div wrapper = ui::div().margin_top(4).w_full().child(marked(std::move(button), id, e));
  if (!live) wrapper.opacity(0.45f);
  return wrapper;
}

}  // namespace corvelin::app::editor::inspector_view
