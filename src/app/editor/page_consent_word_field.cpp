// Two of the last layers of the main view: the card that asks once before a web page is loaded for a page
// capture, and the small field over a transcript word being fixed. The sheet frame, the privacy link and
// the page capture sheet itself are plain stand-ins here until their own views join the application.

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "app/controls/grooves.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/editor/word_edit.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

// Shown word for word as the card's body. It tells the person how pages are loaded and what is
// stored, so a change to the capture on any of these points needs this text changed with it.
constexpr const char* kConsentBody =
    "To capture a page, Nimbrello loads it over the network in a separate, private web view that keeps nothing: "
    "no cookies, no history, no logins (pages show as they do logged out). Cookie banners are hidden, never "
    "accepted. The picture and the page's address are saved in your project; export never goes online. You're "
    "asked once.";

// The sheet frame: the card centred over a dimmed window.
ui::AnyElement over_window(ui::Div card, std::string animation_id) {
  // Absolute at 0, 0 and full size, the frame covers its container without taking room in the
  // layout, and the flex centring puts the card in the middle. The last colour byte is the alpha:
  // 0x80 of 0xFF, so black at about half strength.
  return ui::AnyElement(ui::div()
                            .id(std::move(animation_id))
                            .absolute()
                            .top(0)
                            .left(0)
                            .size_full()
                            .flex()
                            .items_center()
                            .justify_center()
                            .bg(ui::rgba(0x00000080))
                            .child(std::move(card)));
}

// The id names both the button and its mark, so it is copied into the first; moving it there would
// leave the mark without its name.
ui::Div marked_button(std::string id, std::string label, bool primary, const Editor& e) {
  return button(id, std::move(label), primary).relative().child(named_mark(id, e.marks));
}

}  // namespace

// Stores the consent, then clears the flag that page_consent_card tests, so the card goes while
// the capture sheet stays. Without a sheet just the setting changes. It asks for no redraw itself;
// the Allow handler does that with its notify.
void Editor::allow_page_loading() {
  settings.pageCaptureAllowed = true;
  save_settings();
  std::fputs("corvelin-app: loading web pages allowed\n", stderr);
  if (page_capture.sheet) page_capture.sheet->asking_consent = false;
}

// Gives a card only while a capture sheet exists and is still asking. Either answer ends that
// state: "Not now" drops the sheet, "Allow" clears its flag.
std::optional<ui::AnyElement> Editor::page_consent_card(ui::Window& window, ui::Context<Editor>& cx) {
  if (!page_capture.sheet) return std::nullopt;
  if (!page_capture.sheet->asking_consent) return std::nullopt;  // the page capture sheet's own place
  // The click handlers live on in the element tree, so they hold the editor weakly and a drawn
  // card does not keep it alive.
  const ui::WeakEntity<Editor> editor = cx.weak_entity();
  ui::Div cancel = marked_button("page-consent-cancel", "Not now", false, *this);
  cancel.on_click(on_editor<ui::ClickEvent>(editor, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    // Drops the whole sheet, not just the question. The setting is left untouched, so a refusal is
    // not stored.
    ed.page_capture.sheet.reset();
    c.notify();
  }));
  ui::Div allow = marked_button("page-consent-allow", "Allow", true, *this);
  allow.on_click(on_editor<ui::ClickEvent>(editor, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    ed.allow_page_loading();
    c.notify();
  }));
  ui::Div privacy = ui::div()
                        .id("page-consent-privacy")
                        .relative()
                        .text_size(12)
                        .text_colour(ui::rgb(0xA1A1A1))
                        .cursor(ui::CursorStyle::pointing_hand)
                        .child(ui::text("Privacy settings"))
                        .child(named_mark("page-consent-privacy", marks));
  // The card is 440 px wide until 96% of the frame is less than that: in a frame 400 px wide it is
  // held to 384 px.
  ui::Div card = ui::div()
                     .id("page-consent")
                     .relative()
                     .w(440)
                     .max_w(ui::percent(96))
                     .padding(22)
                     .flex()
                     .flex_col()
                     .gap(12)
                     .rounded(16)
                     .border(1)
                     .border_colour(ui::rgb(0x262626))
                     .bg(ui::rgb(0x111111));
  card.child(named_mark("page-consent", marks))
      .child(ui::div().text_size(17).font_weight(600).child(ui::text("Load a web page?")))
      .child(ui::div().text_size(12.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(kConsentBody)))
      .child(ui::div()
                 .flex()
                 .flex_row()
                 .items_center()
                 .justify_end()
                 .gap(8)
                 .child(std::move(privacy))
                 .child(std::move(cancel))
                 .child(std::move(allow)));
  (void)window;
  return over_window(std::move(card), "page-consent-rise");
}

// Works out afresh on each call where the field belongs, so it follows scrolling and layout.
// Caption edits get no place here, nor does an edit without an open project.
std::optional<FieldPlace> Editor::word_field_place() const {
  const OpenProject* open = state.open_project();
  if (!word_edit || !open || word_edit->kind == WordKind::caption) return std::nullopt;
  const transcript::TranscriptPane& pane = open->transcript;
  // The edit holds an index, not the word itself, so it is checked against the current list: with
  // 10 words, 9 is the last that passes. The reads of words[index] below and in
  // transcript_word_field rely on this.
  if (word_edit->index >= pane.words->words.size()) return std::nullopt;
  // A word in the reading text is placed from the pane's layout and scroll offset; any other kind
  // left here is placed on the timeline lane, from the word's start time and the viewport.
  if (word_edit->kind == WordKind::reading) {
    return reading_field_place(*pane.layout, *pane.widths, word_edit->index, script_cells.bounds->origin,
                               pane.scroll.offset);
  }
  // The lane's place is reckoned from the timeline panel's corner, taken from the panel's named
  // mark. While no such mark is recorded, a default point stands in.
  const auto lanes = marks->find("timeline-panel");
  const ui::Point origin = lanes == marks->end() ? ui::Point{} : lanes->second.origin;
  return lane_field_place(open->timeline.viewport, *pane.widths, word_edit->index,
                          pane.words->words[word_edit->index].start.seconds(), origin);
}

// Draws the field with its hint underneath, or nothing when word_field_place finds no place.
std::optional<ui::AnyElement> Editor::transcript_word_field(ui::Window& window, ui::Context<Editor>& cx) {
  const std::optional<FieldPlace> place = word_field_place();
  if (!place) return std::nullopt;
  const OpenProject* open = state.open_project();
  // A place was found, so a project is open, an edit is under way and its index is in range; none
  // of that is tested again here.
  const transcript::Word& word = open->transcript.words->words[word_edit->index];
  // The text input is an entity of its own, so it is rendered inside its own update, with its own
  // context, and the finished element is handed out to be placed in the field.
  ui::AnyElement input =
      *word_edit->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
        return ui::AnyElement(view.render(window, ic));
      });
  const ui::WeakEntity<Editor> editor = cx.weak_entity();
  // A left press inside the field stops here, so it does not go on to the handlers of the views
  // around it.
  ui::Div field = ui::div()
                      .id("transcript-word-field")
                      .absolute()
                      .left(place->left)
                      .top(place->top)
                      .w(place->width)
                      .flex()
                      .flex_col()
                      .gap(4)
                      .on_mouse_down(ui::MouseButton::left,
                                     [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); })
                      .on_key_down([editor](const ui::KeyDownEvent& event, ui::Window& w) {
                        // Only Escape is acted on, ending the edit through finish_word_edit; other
                        // keys pass through this handler untouched.
                        if (event.keystroke.key != "escape") return;
                        (void)editor.update(
                            [&](Editor& ed, ui::Context<Editor>& c) { ed.finish_word_edit(false, &w, c); });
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
