/*
 * Builds the inspector section that lists a caption's words as chips and, during a fix, the text
 * field under them. It holds no state: each build reads the selection, the caption and any running
 * word edit from the editor. Clicks and Escape go back to the editor through a weak handle, and
 * the next build shows the result.
 */
#include "app/editor/inspector_view/caption_words_card.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/grooves.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/widgets.h"
#include "app/editor/word_edit.h"
#include "app/transcript/captions.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_input.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::inspector_view {

// Editing is tested before locked, so the key hints win when both are true.
std::string_view caption_words_hint(bool editing, bool locked) {
  if (editing) return "Enter fixes it, one undo step. Esc leaves it.";
  if (locked) return "This track is locked.";
  return "Click a word to fix it.";
}

std::optional<ui::AnyElement> caption_words_card(Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
  const OpenProject* open = e.state.open_project();
  // The size check must come before the selection's first element is read below.
  if (!open || !open->snapshot || open->timeline.selection.size() != 1) return std::nullopt;
  std::optional<transcript::CaptionCard> card =
      transcript::caption_card(*open->snapshot, *open->timeline.selection.begin());
  if (!card) return std::nullopt;
  // An edit of another kind, or of another clip, leaves this card without a field or a marked
  // chip.
  const WordEdit* editing = e.word_edit && e.word_edit->kind == WordKind::caption && e.word_edit->clip == card->clip
                                ? &*e.word_edit
                                : nullptr;

  ui::Div words = ui::div().flex().flex_row().flex_wrap().gap(4).text_size(12);
  const ui::WeakEntity<Editor> weak = cx.weak_entity();
  for (std::size_t i = 0; i < card->words.size(); ++i) {
    // Named by position, so a word that occurs twice still gets two distinct ids.
    const std::string id = fmt::format("caption-word-{}", i);
    ui::StyleRefinement hovered;
    hovered.bg(ui::rgb(0x262626));
    ui::Div chip = ui::div()
                       .id(id)
                       .relative()
                       .padding_x(4)
                       .rounded(4)
                       .cursor(ui::CursorStyle::pointing_hand)
                       .text_colour(ui::rgb(0xEDEDED))
                       .child(ui::text(card->words[i]));
    // The word being fixed keeps the hover background permanently; the others show it only under
    // the pointer.
    if (editing && editing->index == i) {
      chip.bg(ui::rgb(0x262626));
    } else {
      chip.hover_style(std::move(hovered));
    }
    // On a locked track the chips are still drawn but get no handler.
    if (!card->locked) {
      // The clip, text and index are copied because `card` is gone by the time the click arrives.
      // The update result is dropped, so a click after the editor has gone does nothing.
      chip.on_click([weak, clip = card->clip, text = card->words[i], i](const ui::ClickEvent&, ui::Window& w) {
        (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { ed.start_word_edit(clip, text, i, &w, c); });
      });
    }
    words.child(marked(std::move(chip), id, e));
  }

  ui::Div section_box = section("Words");
  section_box.id("caption-words").child(std::move(words));
  if (editing) {
    // The input is an entity with its own context, so it is rendered from inside its own update.
    ui::AnyElement input = *editing->input.update(
        [&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { return ui::AnyElement(view.render(window, ic)); });
    // The field stops left presses from travelling on to the elements around it.
    ui::Div box =
        ui::div()
            .id("caption-word-field")
            .relative()
            .margin_top(8)
            .on_mouse_down(ui::MouseButton::left,
                           [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); })
            .on_key_down([weak](const ui::KeyDownEvent& event, ui::Window& w) {
              // Only Escape is handled here; `false` ends the edit without committing the word.
              if (event.keystroke.key != "escape") return;
              (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { ed.finish_word_edit(false, &w, c); });
            })
            .child(controls::field_well(ui::div().padding_x(8).padding_y(4).text_size(12.5f).child(std::move(input))));
    section_box.child(marked(std::move(box), "caption-word-field", e));
  }
  section_box.child(ui::div()
                        .margin_top(8)
                        .text_size(11)
                        .text_colour(ui::rgb(0x8A8A8A))
                        .child(ui::text(std::string(caption_words_hint(editing != nullptr, card->locked)))));
  return ui::AnyElement(std::move(section_box));
}

}  // namespace corvelin::app::editor::inspector_view
