// One of the last layers of the main view: the small field over a transcript word being fixed.

#include <string>
#include <utility>

#include "app/controls/grooves.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/editor/word_edit.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

// Places and draws the small input over the transcript word being edited. The first method works
// out where the field goes and returns nothing when there is no edit, no open project, a caption
// edit or a word index past the list. A reading edit is placed from the script's layout and scroll
// offset; other kinds are placed from the timeline viewport and the word's start time. The second
// method builds the element only when it gets a place, so its own dereferences rest on those
// checks.
std::optional<FieldPlace> Editor::word_field_place() const {
  const OpenProject* open = state.open_project();
  if (!word_edit || !open || word_edit->kind == WordKind::caption) return std::nullopt;
  const transcript::TranscriptPane& pane = open->transcript;
  if (word_edit->index >= pane.words->words.size()) return std::nullopt;
  if (word_edit->kind == WordKind::reading) {
    return reading_field_place(*pane.layout, *pane.widths, word_edit->index, script_cells.bounds->origin,
                               pane.scroll.offset);
  }
  // The panel's origin comes from the marks map. Until the map holds an entry for it, the field is
  // placed from a default point instead of failing.
  const auto lanes = marks->find("timeline-panel");
  const ui::Point origin = lanes == marks->end() ? ui::Point{} : lanes->second.origin;
  return lane_field_place(open->timeline.viewport, *pane.widths, word_edit->index,
                          pane.words->words[word_edit->index].start.seconds(), origin);
}

std::optional<ui::AnyElement> Editor::transcript_word_field(ui::Window& window, ui::Context<Editor>& cx) {
  const std::optional<FieldPlace> place = word_field_place();
  if (!place) return std::nullopt;
  const OpenProject* open = state.open_project();
  const transcript::Word& word = open->transcript.words->words[word_edit->index];
  // The input is rendered inside its own entity's update, because rendering needs that entity's
  // context and not the editor's.
  ui::AnyElement input = *word_edit->input.update(
      [&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { return ui::AnyElement(view.render(window, ic)); });
  // The key handler holds a weak handle, so the element doesn't keep the editor alive.
  const ui::WeakEntity<Editor> editor = cx.weak_entity();
  ui::Div field =
      ui::div()
          .id("transcript-word-field")
          .absolute()
          .left(place->left)
          .top(place->top)
          .w(place->width)
          .flex()
          .flex_col()
          .gap(4)
          .on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); })
          .on_key_down([editor](const ui::KeyDownEvent& event, ui::Window& w) {
            // Only Escape ends the edit from this handler. Other keys return here and leave the
            // edit as it is.
            if (event.keystroke.key != "escape") return;
            (void)editor.update([&](Editor& ed, ui::Context<Editor>& c) { ed.finish_word_edit(false, &w, c); });
          });
  field.child(named_mark("transcript-word-field", marks))
      .child(controls::field_well(ui::div().padding_x(8).padding_y(4).text_size(12.5f).child(std::move(input))))
      .child(ui::div()
                 .padding_y(4)
                 .padding_x(8)
                 .rounded(4)
                 .bg(ui::rgb(0x262626))
                 .text_size(11)
                 .text_colour(ui::rgb(0x8A8A8A))
                 .child(ui::text(word_field_hint(word.heard.get()))));
  return ui::AnyElement(std::move(field));
}

}  // namespace corvelin::app::editor
