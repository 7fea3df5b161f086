// The script vault panel: the header's buttons, the picker with the open script's name and facts, the list of
// the vault's scripts and Revazi Zav's, and for the open script its notices, chapter outline, cues and the
// editor box. Everything is read from the vault and the panel state on each draw; the clicks go to the vault's
// operations.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/switches.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/scripts/panel_words.h"
#include "app/scripts/script_facts.h"
#include "app/shell/fonts.h"
#include "format/script/camera_hub_script_storage.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace script_view {

using Weak = ui::WeakEntity<Editor>;
using Cx = ui::Context<Editor>;

ui::Div section_title(std::string text) {
  return ui::div()
      .padding_top(6)
      .padding_bottom(2)
      .padding_x(8)
      .text_size(10)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(std::move(text)));
}

ui::Div quiet_line(std::string text) {
  return ui::div().padding_x(2).text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(std::move(text)));
}

// Shared by the open script's body and by the panel with nothing open, so a vault message looks
// the same in both places.
ui::Div error_line(std::string text) {
  return ui::div()
      .padding(8)
      .rounded(8)
      .border(1)
      .border_colour(ui::rgb(0x4A2C20))
      .bg(ui::rgb(0x2A1A14))
      .text_size(12)
      .text_colour(ui::rgb(0xD9A48F))
      .child(ui::text(std::move(text)));
}

namespace panel_parts {

// The list's rows are one height, so a vault of thousands builds only the rows near the part in view; the
// others are spacers of their height.
constexpr float kRowHeight = 28;
// Counts twice: as the list's flex gap and in the row pitch of 28 + 1 = 29 that list_rows reckons
// with. The two must stay equal, or the spacers no longer match the rows they stand for.
constexpr float kRowGap = 1;
constexpr float kListHeight = 220;
// Extra rows built above and below the part in view: 12 rows of 29 make a margin of 348 on each
// side.
constexpr float kRowsBeyond = 12;

// Adds a named mark as the last child, which is how tests and drivers find the element by its id.
// Each caller in this panel makes its element relative before passing it in.
ui::Div marked(ui::Div element, std::string id, const Editor& e) {
  element.child(named_mark(std::move(id), e.marks));
  return element;
}

// The id is used twice, so it is copied into the square and moved only into the mark at the end.
// The click goes through the weak handle and on_editor, so the button itself holds no strong
// reference to the editor.
template <class F>
ui::Div icon_button(const Editor& e, const Weak& weak, std::string id, std::string icon, std::string tip, F f) {
  ui::Div button = controls::icon_square(id, std::move(icon), controls::ControlKind::ghost, std::nullopt).relative();
  button.on_click(on_editor<ui::ClickEvent>(weak, std::move(f)));
  return controls::tip(marked(std::move(button), std::move(id), e), std::move(tip));
}

template <class F>
ui::Div text_button(const Editor& e, const Weak& weak, std::string id, std::string label, bool primary, F f) {
  ui::Div button = editor::button(id, std::move(label), primary).relative();
  button.on_click(on_editor<ui::ClickEvent>(weak, std::move(f)));
  return marked(std::move(button), std::move(id), e);
}

// A vault script is open that has its own file: it can be renamed and deleted.
bool saved_vault_script_open(const scripts::ScriptLibrary& vault) {
  // A draft has no file of its own yet and a hub script belongs to the other application, so
  // either one rules out renaming and deleting.
  return vault.open && !vault.open->from_camera_hub && !vault.open->draft_id;
}

// One row of the list, for a vault script or a hub script alike. Its height must be exactly
// kRowHeight, because list_rows works out positions from that constant and never measures a row.
ui::Div script_row(const Editor& e, const Weak& weak, const format::Script& script, std::string id, bool selected) {
  ui::Div row = ui::div()
                    .id(id)
                    .relative()
                    .flex()
                    .flex_row()
                    .items_center()
                    .flex_none()
                    .h(kRowHeight)
                    .gap(8)
                    .padding_y(5)
                    .padding_x(8)
                    .rounded(6)
                    .text_size(12.5f)
                    .text_colour(ui::rgb(0xEDEDED))
                    .cursor(ui::CursorStyle::pointing_hand);
  if (selected) {
    row.bg(ui::rgb(0x262626));
  } else {
    row.hover_style(ui::StyleRefinement().bg(ui::rgb(0x171717)));
  }
  // The dot is drawn for unselected rows too, in a dim colour, so that names start at the same
  // place whether or not the row is chosen.
  row.child(ui::div().flex_none().w(6).h(6).rounded(3).bg(ui::rgb(selected ? 0xEDEDED : 0x171717)));
  row.child(ui::div().flex_1().min_w(0).child(ui::text(script.display_name()).no_wrap().truncate()));
  row.child(ui::div()
                .flex_none()
                .text_size(11)
                .text_colour(ui::rgb(0x8A8A8A))
                .child(ui::text(scripts::count_text(script.chapters.size(), "chapter")).no_wrap()));
  // The click keeps its own copy of the id text and not a reference to the script, since the
  // vault's lists may change between this draw and the click.
  row.on_click(on_editor<ui::ClickEvent>(
      weak, [guid = script.id.text()](Editor& ed, ui::Window&, Cx& cx) { ed.script_choose(guid, cx); }));
  return marked(std::move(row), std::move(id), e);
}

ui::Div header(const Editor& e, const Weak& weak) {
  ui::Div buttons = ui::div().flex().flex_row().gap(2);
  buttons.child(icon_button(e, weak, "script-new", "icons/plus.svg", "New script",
                            [](Editor& ed, ui::Window& w, Cx& cx) { ed.script_new(w, cx); }));
  if (saved_vault_script_open(e.scripts)) {
    // Copied for the two handlers below: a click then acts on the script these buttons were drawn
    // for, even if another one has been opened since.
    const format::Uuid id = e.scripts.open->id;
    buttons.child(icon_button(e, weak, "script-rename", "icons/edit.svg", "Rename",
                              [id](Editor& ed, ui::Window& w, Cx& cx) { ed.script_start_rename(id, w, cx); }));
    buttons.child(icon_button(e, weak, "script-delete", "icons/close.svg", "Delete (to the Trash)",
                              [id](Editor& ed, ui::Window&, Cx& cx) { ed.script_ask_delete(id, cx); }));
  }
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .justify_between()
      .child(ui::div()
                 .font_family(std::string(fonts::kMonospaceFamily))
                 .text_size(10)
                 .text_colour(ui::rgb(0x8A8A8A))
                 .child(ui::text("SCRIPT")))
      .child(std::move(buttons));
}

// Draws the name, or the rename field in its place, above the facts line. The editor is taken as
// non-const because rendering the field updates its own entity. The facts must be given only while
// a script is open, since the status word is read from the open script.
ui::Div picker(Editor& e, const Weak& weak, ui::Window& window, bool list_shown, const std::string& name,
               const std::optional<scripts::ScriptFacts>& facts) {
  const bool open = e.scripts.open.has_value();
  ui::Div title = ui::div().flex().flex_col().gap(2).flex_1().min_w(0);
  // A rename under way for some other script is not shown here: the field appears only when its id
  // is that of the open script.
  if (open && e.script.rename && e.script.rename->id == e.scripts.open->id) {
    ui::TextFieldElement field = *e.script.rename->field.update(
        [&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { return view.render(window, ic); });
    // The field sits inside the picker, whose click opens and closes the list. Stopping the mouse
    // press here keeps a click meant for the text from reaching the picker around it.
    title.child(ui::div()
                    .id("script-rename-row")
                    .key_context("RecordTyping")
                    .w_full()
                    .min_w(0)
                    .text_size(13)
                    .on_mouse_down(ui::MouseButton::left,
                                   [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); })
                    .on_key_down([weak](const ui::KeyDownEvent& event, ui::Window& w) {
                      // Escape ends the rename with false, which drops the typed name; other keys
                      // are left to the field.
                      if (event.keystroke.key != "escape") return;
                      (void)weak.update([&](Editor& ed, Cx& c) { ed.script_finish_rename(false, w, c); });
                    })
                    .child(controls::sunken(std::move(field).w_full().min_w(0).h(26).padding_x(8))));
  } else {
    title.child(ui::div()
                    .w_full()
                    .min_w(0)
                    .text_size(13)
                    .text_colour(ui::rgb(0xEDEDED))
                    .child(ui::text(name).no_wrap().truncate()));
  }
  std::string facts_text = facts ? scripts::facts_line(*facts, scripts::status_word(*e.scripts.open))
                                 : std::string("the prompter reads the one chosen");
  title.child(marked(ui::div()
                         .id("script-facts")
                         .relative()
                         .w_full()
                         .min_w(0)
                         .font_family(std::string(fonts::kMonospaceFamily))
                         .text_size(10.5f)
                         .text_colour(ui::rgb(0x8A8A8A))
                         .child(ui::text(std::move(facts_text)).no_wrap().truncate()),
                     "script-facts", e));
  ui::Div picker =
      ui::div()
          .id("script-picker")
          .relative()
          .flex()
          .flex_row()
          .items_center()
          .gap(10)
          .padding_y(10)
          .padding_x(12)
          .rounded(10)
          .child(controls::icon("icons/script.svg", ui::rgb(open ? 0xE34611 : 0x4D4D4D)).size(16))
          .child(std::move(title))
          .child(controls::icon(list_shown ? "icons/chevron-up.svg" : "icons/chevron-down.svg", ui::rgb(0x4D4D4D))
                     .size(14));
  picker = controls::face(std::move(picker), list_shown ? controls::ControlKind::chip_on : controls::ControlKind::chip);
  // Only the flag changes here. The next draw decides whether the list shows, and with no script
  // open it shows whatever the flag says.
  picker.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, Cx& cx) {
    ed.script_list_open = !ed.script_list_open;
    cx.notify();
  }));
  return marked(std::move(picker), "script-picker", e);
}

// Adds the rows near the visible part and fills the rest with spacers. `y` is where this section
// starts in the list's content, and it leaves as the start of what follows, so sections must be
// added from top to bottom. Scrolled down by 1000 with `y` at 28, the bounds are 652 and 1568:
// rows 21 to 53 are built, and rows 0 to 20 become one spacer.
void list_rows(const Editor& e, const Weak& weak, ui::Div& list, const std::vector<format::Script>& scripts,
               const char* stem, const std::optional<std::string>& open_id, float& y) {
  // The scroll offset grows negative as the list moves down, so it is negated; a positive offset
  // counts as being at the top.
  const float top = std::max(0.0f, -e.script.list_scroll.offset().y) - kRowsBeyond * (kRowHeight + kRowGap);
  const float bottom =
      std::max(0.0f, -e.script.list_scroll.offset().y) + kListHeight + kRowsBeyond * (kRowHeight + kRowGap);
  std::size_t skipped = 0;
  const auto spacer = [&] {
    if (skipped == 0) return;
    // Stands for the skipped rows and the gaps between them, but not for the gap after the last
    // one, which the flex layout adds itself. For 21 rows that is 21 * 29 - 1 = 608. Without the
    // subtraction the content would be one too tall for each spacer.
    list.child(ui::div().flex_none().h(static_cast<float>(skipped) * (kRowHeight + kRowGap) - kRowGap));
    skipped = 0;
  };
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const float row_top = y + static_cast<float>(i) * (kRowHeight + kRowGap);
    if (row_top + kRowHeight < top || row_top > bottom) {
      ++skipped;
      continue;
    }
    // Skipped rows must be put in before the next built row, or that row would slide up into their
    // place.
    spacer();
    const format::Script& script = scripts[i];
    // The id carries the index in the whole list and not among the built rows, so a row keeps its
    // id while the list scrolls. An empty open_id equals no text, so nothing is selected then.
    list.child(script_row(e, weak, script, fmt::format("{}-{}", stem, i), open_id == script.id.text()));
  }
  // The rows below the visible part have no built row after them to trigger their spacer, so it is
  // added here; otherwise the list could not be scrolled to its end.
  spacer();
  y += static_cast<float>(scripts.size()) * (kRowHeight + kRowGap);
}

// Builds both sections into one scrolling element. The scroll handle lives in the editor's state,
// so list_rows can read the position left by earlier draws while this draw is still being put
// together.
ui::Div script_list(const Editor& e, const Weak& weak) {
  const std::optional<std::string> open_id =
      e.scripts.open ? std::optional<std::string>(e.scripts.open->id.text()) : std::nullopt;
  ui::Div list = ui::div()
                     .id("script-list")
                     .relative()
                     .flex()
                     .flex_col()
                     .flex_none()
                     .gap(kRowGap)
                     .max_h(kListHeight)
                     .overflow_y_scroll()
                     .track_scroll(e.script.list_scroll);
  // The captions' height is near enough to one row for choosing the rows to build.
  float y = kRowHeight;
  list.child(section_title("MY SCRIPTS"));
  if (e.scripts.mine.empty()) list.child(quiet_line("No scripts in your vault yet."));
  list_rows(e, weak, list, e.scripts.mine, "script-row", open_id, y);
  // Asks the storage whether the folder is available and doesn't look at the list of scripts, so
  // an available folder without scripts still gets its caption.
  if (format::CameraHubScriptStorage{e.scripts.camera_hub}.is_available()) {
    list.child(section_title("REVAZI ZAV \u00B7 READ ONLY"));
    y += kRowHeight;
    list_rows(e, weak, list, e.scripts.hub, "script-hub", open_id, y);
  }
  return marked(std::move(list), "script-list", e);
}

// The index counts from 0 in the id and in the call to the prompter, while the number shown counts
// from 1: index 0 is marked script-chapter-0 and reads "1". The caller sets `current` only while
// `running` holds.
ui::Div chapter_row(const Editor& e, const Weak& weak, std::size_t index, const std::string& chapter, bool running,
                    bool current) {
  const std::string id = fmt::format("script-chapter-{}", index);
  ui::Div row = ui::div()
                    .id(id)
                    .relative()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(10)
                    .padding_y(6)
                    .padding_x(10)
                    .rounded(8)
                    .text_size(12.5f)
                    .text_colour(ui::rgb(current ? 0xEDEDED : 0xD4D4D4));
  // The current chapter has its own background and bar and takes no hover style, though it still
  // gets the click handler below.
  if (current) {
    row.bg(ui::rgb(0x1F1F1F));
    row.child(ui::div().flex_none().w(3).h(14).rounded(2).bg(ui::rgb(0xE34611)));
  } else if (running) {
    row.hover_style(ui::StyleRefinement().bg(ui::rgb(0x171717)));
    row.cursor(ui::CursorStyle::pointing_hand);
  }
  row.child(ui::div()
                .flex_none()
                .w(14)
                .font_family(std::string(fonts::kMonospaceFamily))
                .text_size(11)
                .text_colour(ui::rgb(0x8A8A8A))
                .child(ui::text(fmt::format("{}", index + 1))));
  row.child(ui::div().flex_1().min_w(0).child(ui::text(scripts::ScriptFacts::title(chapter)).no_wrap().truncate()));
  if (running) {
    row.on_click(on_editor<ui::ClickEvent>(weak, [index](Editor& ed, ui::Window&, Cx& cx) {
      // Checked again at the click, because the prompter may have stopped since the row was drawn
      // with its handler.
      if (!ed.prompter.room.running()) return;
      ed.prompter.room.chapter(index);
      cx.notify();
    }));
  }
  return marked(std::move(row), id, e);
}

// A chip grows no wider than 300; beyond that the cue's text is cut short while the word for its
// kind keeps its full width.
ui::Div cue_chip(const format::CueMarker& cue) {
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .gap(6)
      .max_w(300)
      .min_w(0)
      .padding_y(3)
      .padding_x(8)
      .rounded(6)
      .bg(ui::rgb(0x171717))
      .border(1)
      .border_colour(ui::rgb(0x222222))
      .text_size(11)
      .text_colour(ui::rgb(0xD4D4D4))
      .child(ui::div()
                 .flex_none()
                 .text_colour(ui::rgb(0x8A8A8A))
                 .child(ui::text(std::string(scripts::cue_kind_word(cue.kind))).no_wrap()))
      .child(ui::div().min_w(0).child(ui::text(cue.text).no_wrap().truncate()));
}

// Fills the column below the picker, from questions and warnings down to the outline, the cues and
// the text box. A script must be open and the editor box must exist, since both are dereferenced
// without a test; script_panel sees to both before calling.
void open_script_body(Editor& e, const Weak& weak, ui::Window& window, ui::Div& column, const std::string& name,
                      const scripts::ScriptFacts& facts) {
  const scripts::OpenScript& open = *e.scripts.open;
  // The question is shown only for the script it was asked about; a pending delete of another
  // script stays hidden while this one is open.
  if (e.script.pending_delete && *e.script.pending_delete == open.id) {
    const format::Uuid id = open.id;
    column.child(
        ui::div()
            .flex()
            .flex_col()
            .gap(8)
            .child(ui::div().text_size(12.5f).text_colour(ui::rgb(0xEDEDED)).child(ui::text("Delete Script?")))
            .child(ui::div()
                       .text_size(12)
                       .text_colour(ui::rgb(0xF87171))
                       .child(ui::text(fmt::format("\u201C{}\u201D will be moved to the Trash.", name))))
            .child(ui::div()
                       .flex()
                       .flex_row()
                       .gap(8)
                       .child(text_button(e, weak, "script-delete-confirm", "Delete", true,
                                          [id](Editor& ed, ui::Window&, Cx& cx) { ed.script_confirm_delete(id, cx); }))
                       .child(text_button(e, weak, "script-delete-cancel", "Cancel", false,
                                          [](Editor& ed, ui::Window&, Cx& cx) { ed.script_cancel_delete(cx); }))));
  }
  // A vault copy is looked up only for hub scripts. The pointer is used just within this draw; the
  // button below takes the copy's id text instead of the pointer.
  const format::Script* copy = open.from_camera_hub ? e.scripts.linked_copy(open.id.text()) : nullptr;
  if (open.from_camera_hub) {
    if (copy) {
      column.child(
          ui::div()
              .flex()
              .flex_row()
              .items_center()
              .gap(8)
              .child(
                  quiet_line(fmt::format("Revazi Zav's script, read only. Your vault has a copy of it, \u201C{}\u201D: "
                                         "edit that one.",
                                         copy->display_name()))
                      .flex_1()
                      .min_w(0))
              .child(text_button(
                  e, weak, "script-open-copy", "Open the Copy", false,
                  [guid = copy->id.text()](Editor& ed, ui::Window&, Cx& cx) { ed.script_choose(guid, cx); })));
    } else {
      column.child(
          quiet_line("Revazi Zav's script: Nimbrello doesn't change it. Your first edit makes a copy in your vault."));
    }
  }
  if (open.notice) {
    column.child(marked(ui::div()
                            .id("script-notice")
                            .relative()
                            .text_size(12)
                            .text_colour(ui::rgb(0xD9C142))
                            .child(ui::text(*open.notice)),
                        "script-notice", e));
  }
  // The open text has lost its file, so the user either saves it as a new script or discards it.
  // The box further down is disabled until then. The name is copied into the handler, as the
  // parameter is gone by the time of a click.
  if (open.lost) {
    column.child(
        ui::div()
            .flex()
            .flex_row()
            .gap(8)
            .child(text_button(e, weak, "script-recover-save", "Save as New Script", true,
                               [name](Editor& ed, ui::Window&, Cx& cx) { ed.script_save_recovered(name, cx); }))
            .child(text_button(e, weak, "script-recover-discard", "Discard", false,
                               [](Editor& ed, ui::Window&, Cx& cx) { ed.script_discard_recovered(cx); })));
  }
  if (e.scripts.message) column.child(error_line(*e.scripts.message));

  const bool running = e.prompter.room.running();
  // Empty unless the prompter is running and has reported a state that names a chapter; no row is
  // highlighted in any of those other cases.
  const std::optional<std::int64_t> current =
      running && e.prompter.room.state ? e.prompter.room.state->chapter : std::nullopt;
  ui::Div outline = ui::div().id("script-outline").flex().flex_col().flex_none().gap(2).max_h(180).overflow_y_scroll();
  for (std::size_t i = 0; i < facts.chapters.size(); ++i) {
    // The reported chapter is signed, so a negative one is ruled out before the cast; it would
    // otherwise turn into a huge index. A number past the last chapter simply matches no row.
    const bool is_current = current && *current >= 0 && static_cast<std::size_t>(*current) == i;
    outline.child(chapter_row(e, weak, i, facts.chapters[i], running, is_current));
  }
  column.child(std::move(outline));
  if (!facts.cues.empty()) {
    ui::Div cues = ui::div().flex().flex_row().flex_wrap().gap(6);
    for (const format::CueMarker& cue : facts.cues) cues.child(cue_chip(cue));
    column.child(std::move(cues));
  }

  const bool disabled = open.lost;
  // A hub script is read only once the vault has a copy of it. Without one the box must take
  // typing, because the first edit is what makes the copy.
  const bool read_only = open.from_camera_hub && copy != nullptr;
  // Both switches are set in the same update that renders the box, so what is drawn already
  // follows the open script. set_disabled is called only on a change, set_read_only on each draw.
  ui::TextFieldElement area = *e.script.editor_box->update([&](ui::TextArea& view, ui::Context<ui::TextArea>& ac) {
    if (view.disabled() != disabled) view.set_disabled(disabled);
    view.set_read_only(read_only);
    return view.render(window, ac);
  });
  // The box takes the height left in the column but at least 220. As with the rename field, a
  // mouse press stops here and is not passed on to the elements around it.
  column.child(marked(
      ui::div()
          .id("script-editor")
          .key_context("RecordTyping")
          .relative()
          .flex()
          .flex_col()
          .flex_1()
          .min_h(220)
          .text_size(13)
          .on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); })
          .child(controls::sunken(std::move(area).w_full().flex_1().min_h(220).padding(10))),
      "script-editor", e));
}

}  // namespace panel_parts
}  // namespace script_view

// Calls script_box before drawing anything, since the body dereferences the editor box. The name
// and facts are worked out once and handed down, so the picker and the body agree within a draw.
ui::AnyElement Editor::script_panel(ui::Window& window, ui::Context<Editor>& cx) {
  (void)script_box(cx);
  const script_view::Weak weak = cx.weak_entity();
  const bool open = scripts.open.has_value();
  // With nothing open the list is the only way to choose a script, so it then shows even when the
  // flag says closed.
  const bool list_shown = !open || script_list_open;
  const std::string name = scripts.open_name().value_or("No script chosen");
  std::optional<scripts::ScriptFacts> facts;
  // Read afresh from the open text on each draw, so chapters and cues follow the typing without
  // any cache to keep up to date.
  if (open) facts = scripts::ScriptFacts::of_text(scripts.open->text);

  ui::Div column = ui::div().id("script-column").relative().flex().flex_col().flex_1().min_h(420).gap(10).w_full();
  column.child(script_view::panel_parts::header(*this, weak));
  column.child(script_view::panel_parts::picker(*this, weak, window, list_shown, name, facts));
  if (list_shown) column.child(script_view::panel_parts::script_list(*this, weak));
  if (!open) {
    if (scripts.message) column.child(script_view::error_line(*scripts.message));
    column.child(script_view::quiet_line(
        "Choose a script to see its chapters and cues, or make a new one. The prompter will read it."));
  } else {
    // The facts can be dereferenced here because they are filled in whenever a script is open,
    // which is what this branch means.
    script_view::panel_parts::open_script_body(*this, weak, window, column, name, *facts);
  }
  // The rack's tests and driver find the whole panel under this mark.
  column.child(named_mark("script-panel", marks));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::editor
