// The Recording room's side panels and the script rack's content. A panel is a clipped column of its own
// width whose content keeps the width of the wider level, so a sliding panel clips rather than reflows; while
// a take runs it is dimmed and a layer over it takes the clicks. The rack shows the prompter's output with a
// preview of the words under its reading line, then the script panel, or at the "full" level one of three
// tabs: the script panel, the prompter's settings in foldable sections, and the remotes' card.

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/rec_room_view/widgets.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/prompter/prompter_summary.h"
#include "app/record/rack_sections.h"
#include "app/shell/fonts.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/style/length.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
// Named rather than anonymous: the library builds in unity batches, where short helper names could meet.
namespace rack_parts {

using Weak = ui::WeakEntity<Editor>;

// Builds the contents of the script rack and the sliding panel that can hold them. rec_script_rack
// gathers elements in drawing order, and rec_rack takes such a list by value and moves it into a
// clipped column. What shows is decided by the room's level, the chosen tab and the folded
// sections, all kept in rec_room; clicks change that state and ask for a redraw. The panel's lock
// follows the record phase instead, so it needs no call to switch it on or off.
struct Tab {
  record::RackTab tab;
  const char* id;
  const char* icon;
  const char* label;
};

// The order here is the order of the buttons, and each id serves as both element id and driver
// mark. A new tab needs an entry here and a case in rec_script_rack.
constexpr Tab kTabs[] = {
    {record::RackTab::script, "rec-tab-script", "icons/script.svg", "Script"},
    {record::RackTab::prompter, "rec-tab-prompter", "icons/prompter.svg", "Devovoru"},
    {record::RackTab::remotes, "rec-tab-remotes", "icons/screen.svg", "Remotes"},
};

// "prompter-sec-behind-the-script": the title in lower case, a hyphen for each space, so the driver can
// aim at it.
std::string header_id(std::string_view title) {
  std::string id = "prompter-sec-";
  for (const char c : title) {
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the cast. Punctuation is kept, and titles that differ only in case would share an
    // id.
    id += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return id;
}

// Works on its own copy, so the palette's colour keeps its alpha.
ui::Hsla with_alpha(ui::Hsla colour, float alpha) {
  colour.a = alpha;
  return colour;
}

// Fills its nearest positioned ancestor, so the parent has to be relative, as the preview box is.
ui::Div muted_centre(std::string text) {
  return ui::div()
      .absolute()
      .inset(0)
      .flex()
      .items_center()
      .justify_center()
      .text_size(12)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(std::move(text)));
}

// The click handler of a section header: the section flips between open and folded.
std::function<void(const ui::ClickEvent&, ui::Window&)> prompter_fold(const Weak& editor, std::string key) {
  // The handler owns its copy of the key, because it runs long after the section was drawn.
  return on_editor<ui::ClickEvent>(editor, [key = std::move(key)](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
    record::flip_section(e.rec_room, key);
    cx.notify();
  });
}

// Shows the output's summary, the preview box and, while the prompter runs, a line on its live
// state. Without a room kit palette the preview falls back to fixed dark colours.
ui::AnyElement output_section(Editor& e) {
  const bool running = e.prompter.room.running();
  const prompter::PrompterSettings& settings = e.prompter.settings;
  ui::Div summary =
      ui::div()
          .min_w(0)
          .font_family(std::string(fonts::kMonospaceFamily))
          .text_size(10.5f)
          .text_colour(ui::rgb(0x8A8A8A))
          .child(ui::text(prompter::output_summary(running, settings, e.prompter.screens)).no_wrap().truncate());
  ui::Div section = rec_room_view::rec_section("Devovoru output", ui::AnyElement(std::move(summary)));

  const std::optional<room_kit_view::KitPalette> palette = e.room_kit_palette();
  ui::Div preview = ui::div()
                        .id("rec-output")
                        .relative()
                        .w_full()
                        .h(170)
                        .flex_none()
                        .rounded(9)
                        .border(1)
                        .border_colour(ui::rgb(0x222222))
                        .overflow_hidden()
                        .bg(palette ? ui::to_hsla(palette->background) : ui::rgb(0x0A0A0A));
  std::optional<std::string> words;
  // The words are asked for only while the prompter runs; otherwise the box says that it is off,
  // whatever script is open.
  if (running) words = e.rec_prompter_words(40);
  if (!running) {
    preview.child(muted_centre("Devovoru is off"));
  } else if (!words || words->empty()) {
    preview.child(muted_centre("Choose a script for the prompter"));
  } else {
    // The fallback has the same strength as the palette's accent: its alpha byte 0x99 is 153, and
    // 153 / 255 = 0.6.
    const ui::Hsla line = palette ? with_alpha(ui::to_hsla(palette->accent), 0.6f) : ui::rgba(0xE3461199);
    // The text below starts at 58 px with lines of 13 x 1.4 = 18.2 px, so its first line spans
    // about 58 to 76 and this rule at 68 runs through its middle. Added before the text, it lies
    // behind the letters.
    preview.child(ui::div().absolute().left(0).right(0).top(68).h(1).bg(line));
    ui::Div text = ui::div()
                       .absolute()
                       .top(58)
                       .left(24)
                       .right(24)
                       .text_size(13)
                       .line_height(ui::percent(140))
                       .text_center()
                       .text_colour(palette ? ui::to_hsla(palette->text) : ui::rgb(0xEDEDED))
                       .child(ui::text(std::move(*words)));
    if (palette && palette->font) text.font_family(*palette->font);
    // Mirrored output is not flipped in this preview; the words are slightly faded instead.
    if (settings.look.mirror) text.opacity(0.85f);
    preview.child(std::move(text));
  }
  preview.child(named_mark("rec-output", e.marks));
  section.child(std::move(preview));
  if (running) {
    // A running room may not have reported a state yet, in which case the line is made from a
    // default one.
    section.child(
        ui::div()
            .font_family(std::string(fonts::kMonospaceFamily))
            .text_size(11)
            .text_colour(ui::rgb(0xA1A1A1))
            .child(ui::text(prompter::live_line(e.prompter.room.state.value_or(corvelin::prompter::PrompterState{})))));
  }
  return ui::AnyElement(std::move(section));
}

// Draws the table's tabs as one row. Growing from a basis of 0 gives the buttons equal widths
// whatever the length of their labels.
ui::AnyElement tab_bar(Editor& e, const Weak& editor) {
  ui::Div bar = ui::div().flex().flex_row().gap(4).w_full().margin_bottom(14);
  for (const Tab& tab : kTabs) {
    const controls::ControlKind kind =
        e.rec_room.rack_tab == tab.tab ? controls::ControlKind::selected : controls::ControlKind::segment;
    ui::Div button = ui::div()
                         .id(tab.id)
                         .group(std::string(controls::kBezelGroup))
                         .relative()
                         .flex()
                         .flex_row()
                         .items_center()
                         .justify_center()
                         .gap(6)
                         .flex_grow()
                         .flex_shrink()
                         .flex_basis(0)
                         .min_w(0)
                         .h(30)
                         .rounded(8)
                         .text_size(12.5f)
                         .child(controls::face_icon(tab.icon, kind, std::nullopt).size(14))
                         .child(ui::text(tab.label).no_wrap());
    button = controls::face(std::move(button), kind);
    // The click just records the tab; the redraw then lets rec_script_rack pick the matching
    // content.
    button.on_click(on_editor<ui::ClickEvent>(editor, [to = tab.tab](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
      ed.rec_room.rack_tab = to;
      cx.notify();
    }));
    button.child(named_mark(tab.id, e.marks));
    bar.child(std::move(button));
  }
  return ui::AnyElement(std::move(bar));
}

// Draws one foldable section: a header with title, summary and chevron, and the body beneath it
// when open. The body arrives already built and is dropped if the section is folded.
ui::AnyElement prompter_section(Editor& e, const Weak& editor, std::string title, ui::AnyElement body,
                                std::string summary) {
  // The title is the key to the fold state, with a default for sections the user has not flipped.
  // prompter_fold below must get the same title, or a click would flip some other entry.
  const bool open = record::section_open(e.rec_room, title, prompter::section_open_by_default(title));
  const std::string id = header_id(title);
  ui::Div header =
      ui::div()
          .id(id)
          .relative()
          .flex()
          .flex_row()
          .items_center()
          .gap(8)
          .h(38)
          .padding_right(6)
          .rounded(8)
          .cursor(ui::CursorStyle::pointing_hand)
          .hover_style(ui::StyleRefinement().bg(ui::rgb(0x161616)))
          .child(ui::div()
                     .flex_none()
                     .text_size(13)
                     .font_weight(600)
                     .text_colour(ui::rgb(0xEDEDED))
                     .child(ui::text(title).no_wrap()))
          .child(ui::div()
                     .flex_grow()
                     .flex_shrink()
                     .flex_basis(0)
                     .min_w(0)
                     .text_size(12)
                     .text_right()
                     .text_colour(ui::rgb(0x8A8A8A))
                     .child(ui::text(std::move(summary)).no_wrap().truncate()))
          .child(controls::icon(open ? "icons/chevron-up.svg" : "icons/chevron-down.svg", ui::rgb(0x4D4D4D)).size(13));
  header.on_click(prompter_fold(editor, title));
  header.child(named_mark(id, e.marks));
  ui::Div section =
      ui::div().flex().flex_col().w_full().border_bottom(1).border_colour(ui::rgb(0x181818)).child(std::move(header));
  if (open) section.child(ui::div().padding_top(4).padding_left(4).padding_right(4).child(std::move(body)));
  return ui::AnyElement(std::move(section));
}

}  // namespace rack_parts

// The panel is as wide as the moment's width, while its content is laid out at the full width.
// With width 120 and full 300, 120 px of the content show and the rest is clipped. An empty result
// tells the caller there is nothing to draw.
std::optional<ui::AnyElement> Editor::rec_rack(std::string id, bool left, std::vector<ui::AnyElement> content,
                                               float width, float full) {
  // A panel slid (almost) shut is not drawn at all; a width that is not a number counts as shut.
  if (!(width >= 0.5f)) return std::nullopt;
  // Any phase other than idle locks the panel, not just the recording itself.
  const bool locked = record.phase != record::Phase::idle;
  ui::Div side = ui::div()
                     .id(id)
                     .relative()
                     .flex_none()
                     .w(width)
                     .h_full()
                     .overflow_hidden()
                     .bg(ui::rgb(0x111111))
                     .border_colour(ui::rgb(0x181818));
  // The border goes on the edge facing the middle of the room.
  if (left) {
    side.border_right(1);
  } else {
    side.border_left(1);
  }
  // Absolute placement frees the content from the panel's current width, and it scrolls up and
  // down on its own inside the clipped panel.
  ui::Div inner = ui::div()
                      .id(id + "-in")
                      .absolute()
                      .top(0)
                      .bottom(0)
                      .w(full)
                      .flex()
                      .flex_col()
                      .overflow_y_scroll()
                      .padding_top(18)
                      .padding_right(16)
                      .padding_bottom(24)
                      .padding_left(16);
  // The content is pinned to the panel's outer edge, so a left panel that narrows loses its right
  // part first, and a right panel its left part.
  if (left) {
    inner.left(0);
  } else {
    inner.right(0);
  }
  // Fades the content alone; the panel's background and border keep their strength.
  if (locked) inner.opacity(0.38f);
  for (ui::AnyElement& element : content) inner.child(std::move(element));
  side.child(std::move(inner));
  if (locked) {
    const std::string lock_id = id + "-lock";
    // Added after the content so that it lies on top, and to the panel rather than the content so
    // that it neither scrolls nor fades. occlude keeps the pointer from the controls beneath.
    ui::Div lock = ui::div()
                       .id(lock_id)
                       .absolute()
                       .inset(0)
                       .occlude()
                       .on_mouse_down(ui::MouseButton::left,
                                      [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); })
                       .child(named_mark(lock_id, marks));
    side.child(controls::tip(std::move(lock), "Locked while the take runs"));
  }
  // The id is moved away here, so this has to come after the "-in" and "-lock" ids that are built
  // from it.
  side.child(named_mark(std::move(id), marks));
  return ui::AnyElement(std::move(side));
}

// Returns the rack's elements from top to bottom, with the output section first at every level.
std::vector<ui::AnyElement> Editor::rec_script_rack(ui::Window& window, ui::Context<Editor>& cx) {
  const rack_parts::Weak editor = cx.weak_entity();
  std::vector<ui::AnyElement> content;
  content.push_back(rack_parts::output_section(*this));
  // Below "full" the remotes' card sits in the inputs column and the rack has room for the script only,
  // whichever tab was chosen last.
  if (rec_room.level != record::ControlLevel::full) {
    // The chosen tab is left as it is, so it shows again when the level goes back to full.
    content.push_back(script_panel(window, cx));
    return content;
  }
  content.push_back(rack_parts::tab_bar(*this, editor));
  // There is no default case: a tab without one would leave the rack with just the output and the
  // tab bar.
  switch (rec_room.rack_tab) {
    case record::RackTab::script: content.push_back(script_panel(window, cx)); break;
    case record::RackTab::remotes: content.push_back(controllers_card(cx)); break;
    case record::RackTab::prompter:
      for (auto& [title, body] : prompter_tab(window, cx)) {
        // Has to be worked out before the call below, which moves the title away.
        std::string summary = prompter::section_summary(title, prompter.settings, prompter.screens, prompter.voice.on);
        content.push_back(
            rack_parts::prompter_section(*this, editor, std::move(title), std::move(body), std::move(summary)));
      }
      break;
  }
  return content;
}

}  // namespace corvelin::app::editor
