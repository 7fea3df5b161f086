// Typing a value in place: the single-line input that replaces a row's value text while it is edited,
// its events (Return and leaving commit, Escape cancels, a change counts a keystroke), and finishing it
// through the model's rule for what the text means. A graphic template's text also commits when typing
// pauses for 1.2 s; the pending wait belongs to the edit, so a new keystroke or the edit's end drops it,
// and the count of keystrokes it remembers keeps a wait that outlived them from committing stale text.

#include <optional>
#include <string>
#include <utility>

#include "app/controls/switches.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/inspector/field_edit.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/core/executor.h"
#include "ui/core/host_clock.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using inspector::Field;

// The pause after the last keystroke before a template's text commits.
constexpr ui::Delay kTypingPause{1, 200'000'000};

std::string text_of(const InlineEdit& edit) {
  return *edit.input.read([](const ui::TextInput& view) { return view.value(); });
}

}  // namespace

void Editor::start_field_edit(const Field& field, std::optional<inspector::Slider> slider, const std::string& text,
                              ui::Window* window, ui::Context<Editor>& cx) {
  finish_field_edit(true, window, cx);
  OpenProject* open = state.open_project();
  const inspector::Panel* panel = open ? open->inspector.shown() : nullptr;
  if (!panel) return;
  ui::Entity<ui::TextInput> input =
      cx.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) { return ui::TextInput(text); });
  std::vector<ui::Subscription> events;
  events.push_back(cx.subscribe<ui::text_input::Change>(
      input, [](Editor& e, const ui::text_input::Change&, ui::Context<Editor>& c) { e.field_typed(c); }));
  events.push_back(cx.subscribe<ui::text_input::PressEnter>(
      input, [](Editor& e, const ui::text_input::PressEnter&, ui::Context<Editor>& c) {
        e.finish_field_edit(true, e.window.get(), c);
      }));
  events.push_back(
      cx.subscribe<ui::text_input::Blur>(input, [](Editor& e, const ui::text_input::Blur&, ui::Context<Editor>& c) {
        e.finish_field_edit(true, e.window.get(), c);
      }));
  inspector::FieldEdit edit{std::move(slider), panel->targets, std::nullopt, field, 0};
  field_edit.emplace(InlineEdit{std::move(edit), input, std::move(events), std::nullopt});
  // Focused with its whole text selected, so typing replaces it.
  if (window) {
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { view.focus(*window, ic, true); });
  } else {
    (void)input.update([](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.select_all(); });
  }
  cx.notify();
}

ui::AnyElement Editor::field_input(ui::Window& window, ui::Context<Editor>& cx) {
  if (!field_edit) return ui::AnyElement(ui::div());
  ui::TextFieldElement input = *field_edit->input.update(
      [&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { return view.render(window, ic); });
  ui::Div box =
      ui::div()
          .id("field-input")
          .relative()
          .w_full()
          .min_w(0)
          .text_size(12)
          // The row under it and the window's own press handler, which would finish the edit,
          // never see a press inside it.
          .on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); })
          .on_key_down([weak = cx.weak_entity()](const ui::KeyDownEvent& event, ui::Window& w) {
            if (event.keystroke.key != "escape") return;
            (void)weak.update([&](Editor& e, ui::Context<Editor>& c) { e.finish_field_edit(false, &w, c); });
          })
          .child(controls::sunken(std::move(input).w_full().min_w(0).h(28).padding_x(8)));
  return ui::AnyElement(std::move(box));
}

void Editor::field_typed(ui::Context<Editor>& cx) {
  if (!field_edit || field_edit->edit.field.word != Field::Template) return;
  const std::uint64_t typed = ++field_edit->edit.typed;
  field_edit->typing =
      cx.spawn([field = field_edit->edit.field, typed](ui::WeakEntity<Editor> weak, ui::App& app) -> ui::Task<void> {
        co_await app.background().timer(kTypingPause);
        (void)weak.update([&](Editor& e, ui::Context<Editor>& c) {
          if (!e.field_edit || e.field_edit->edit.field != field || e.field_edit->edit.typed != typed) return;
          const std::optional<std::string> text = inspector::paused_text(text_of(*e.field_edit));
          if (!text) return;
          const inspector::Targets targets = e.field_edit->edit.targets;
          e.inspector_commit(field, targets, inspector::FieldInput::text(*text), c);
        });
      });
}

void Editor::finish_field_edit(bool commit, ui::Window* window, ui::Context<Editor>& cx) {
  if (!field_edit) return;
  InlineEdit edit = std::move(*field_edit);
  field_edit.reset();
  if (window) window->focus(focus);
  if (!commit || edit.edit.fonts) {
    cx.notify();
    return;
  }
  const inspector::TypedOutcome outcome = inspector::typed_value(edit.edit.field, edit.edit.slider, text_of(edit));
  if (!outcome.value) {
    if (OpenProject* open = state.open_project(); open && outcome.notice) {
      open->timeline.say(*outcome.notice, cx.app().dispatcher().now());
    }
    cx.notify();
    return;
  }
  inspector_commit(edit.edit.field, edit.edit.targets, *outcome.value, cx);
  cx.notify();
}

}  // namespace corvelin::app::editor
