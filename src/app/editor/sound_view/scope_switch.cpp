/*
 * Turns the clip toggle into two segments and draws each as a clickable item that commits its own
 * value to the toggle's field.
 */
#include "app/editor/sound_view/scope_switch.h"

#include <optional>

#include <fmt/format.h>
#include <utility>

#include "app/controls/grooves.h"
#include "app/editor/on_editor.h"
#include "app/editor/rooms/view_parts.h"
#include "app/inspector/field_input.h"

namespace corvelin::app::editor::sound_view {

std::array<ScopeSegment, 2> scope_segments(const inspector::Row::Toggle& toggle) {
  const bool on = toggle.state == 1;  // mixed counts as off
  const std::string id = fmt::format("toggle-{}", toggle.field.id());
  // This clip commits the opposite of the current state, so a click while it is selected commits
  // false, the same as Whole track.
  return {ScopeSegment{fmt::format("{}-track", id), "Whole track", !on, false}, ScopeSegment{id, "This clip", on, !on}};
}

ui::Div scope_switch(Editor& e, const ScopeSwitch& scope, std::string id, std::string label, bool selected, bool value,
                     ui::Context<Editor>& cx) {
  ui::Div segment = controls::track_item(id, false, std::move(label), selected, std::nullopt)
                        .flex_grow()
                        .flex_shrink()
                        .flex_basis(0)
                        .min_w(0);
  // A locked switch is still drawn but gets no click handler.
  if (!scope.locked) {
    // The handler keeps its own field and targets, as a click comes after this call has returned.
    segment.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [field = scope.field, targets = scope.targets, value](
                                                                     Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      ed.inspector_commit(field, targets, inspector::FieldInput::flag(value), c);
    }));
  }
  return marked(std::move(segment), id, e);
}

}  // namespace corvelin::app::editor::sound_view
