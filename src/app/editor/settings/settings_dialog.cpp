/*
 * Draws the Settings dialog from the state in the editor's settings_ui and changes that state in
 * answer to clicks, typing and Escape. A drawing first makes the text fields that are missing,
 * then gives the folder measuring its turn, then builds the body, the side bar and the header and
 * lays them in a sheet. The clicks hold the editor weakly and call the free functions below, to
 * which the Editor methods at the end also forward. The query is held twice, in the dialog's state
 * and as the search field's text, so code that sets one has to set the other.
 */
#include "app/editor/settings/settings_dialog.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/switches.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/settings/feedback_page.h"
#include "app/editor/settings/settings_body.h"
#include "app/editor/settings/settings_control.h"
#include "app/editor/settings/settings_folders.h"
#include "app/library/configured.h"
#include "app/privacy/privacy_words.h"
#include "app/scripts/vault_folder.h"
#include "app/settings_view/settings_pages.h"
#include "app/settings_view/settings_widgets.h"
#include "app/shell/shortcuts/readable.h"
#include "app/shell/shortcuts/shortcut_table.h"
#include "assets/shared_library.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "core/online/privacy_switches.h"
#include "core/params/debug_text.h"
#include "core/text/unicode_text.h"
#include "media/analysis/engine_settings.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"
#include "ui/text_input/clipboard.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Cx = ui::Context<Editor>;
using Page = settings_dialog::SettingsPage;
using Weak = ui::WeakEntity<Editor>;

constexpr std::string_view kDialogMono = "Sometype Mono";
constexpr std::uint32_t kDialogAccent = 0xE34611;
constexpr std::uint32_t kDialogLine = 0x181818;

// Shared by set_settings_clipboard and settings_copy. It starts as none, which settings_copy takes
// as the sign to make the system's clipboard.
std::shared_ptr<ui::Clipboard>& clipboard_slot() {
  static std::shared_ptr<ui::Clipboard> slot;
  return slot;
}

// Where the read gives no value, the text counts as empty.
std::string field_text(const settings_view::FieldSlot& slot) {
  return slot.input.read([](const ui::TextInput& view) { return view.value(); }).value_or(std::string());
}

// Replacing the text from code raises no change, so nothing the field's change does runs.
void set_field_text(settings_view::FieldSlot& slot, std::string_view text) {
  // An equal text is not put in again, which leaves the caret where the person had it.
  if (field_text(slot) == text) return;
  (void)slot.input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_value(text); });
}

// The query is cleared by hand because set_field_text raises no change that would carry the empty
// text over. When the dialog hasn't been drawn yet there is no field; settings_fields later starts
// it from the query, which is empty by then.
void empty_search(settings_view::SettingsUi& ui) {
  ui.dialog.query.clear();
  if (ui.search_field) set_field_text(*ui.search_field, "");
}

// The search action's keys, as this system writes them.
std::string search_key_words() {
  // The first row of the table with this action gives the words; the fixed ctrl-f below stands in
  // when no row has it.
  for (const shortcuts::Shortcut& row : shortcuts::ALL) {
    if (row.action == "SettingsSearch") return shortcuts::key_words(row);
  }
  return shortcuts::readable("ctrl-f", false);
}

// `right_room`: the room the text leaves at the field's right end.
ui::AnyElement field_element(settings_view::FieldSlot& slot, ui::Window& window, float right_room) {
  // The field is drawn inside its own update, since render needs the view together with the
  // context of that view's entity.
  return *slot.input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
    return ui::AnyElement(controls::sunken(
        view.render(window, ic).border(1).padding_left(8).padding_right(right_room).h(28).text_size(12)));
  });
}

// Nothing here reads the editor, so the card looks the same on each page and during a search.
ui::Div brand_card() {
  // A radius of 15 is half the side of 30, which makes the badge a circle.
  ui::Div badge = ui::div()
                      .size(30)
                      .flex_none()
                      .rounded(15)
                      .bg(ui::rgb(kDialogAccent))
                      .flex()
                      .items_center()
                      .justify_center()
                      .text_colour(ui::rgb(0xFFFFFF))
                      .font_weight(700)
                      .text_size(11.5f)
                      .child(ui::text("NB"));
  ui::Div words = ui::div()
                      .flex()
                      .flex_col()
                      .gap(2)
                      .min_w(0)
                      .child(ui::text("Nimbrello alpha").text_size(12))
                      .child(ui::text("No account needed yet").text_size(10.5f).text_colour(ui::rgb(0x8A8A8A)));
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .margin_top(12)
      .margin_x(10)
      .margin_bottom(8)
      .padding_y(9)
      .padding_x(10)
      .gap(10)
      .rounded(10)
      .border(1)
      .border_colour(ui::rgb(0x1F1F1F))
      .bg(ui::rgb(0x141414))
      .child(std::move(badge))
      .child(std::move(words));
}

// The search field with its key at the right end inside it: the text stops short of the key.
ui::Div search_box(Editor& e, ui::Window& window) {
  // Kept free of text at the field's right end. The key ends 9 before the box's edge, so 39 of the
  // 48 are left for its words; longer key words need a larger value here.
  constexpr float kKeyRoom = 48;
  ui::Div box = ui::div().relative().flex().flex_row().items_center().margin_top(2).margin_x(10).margin_bottom(4);
  // settings_dialog calls settings_fields before it draws the side bar, so the field is there in a
  // normal drawing; without it the box shows the key alone.
  if (e.settings_ui.search_field) {
    ui::AnyElement field = field_element(*e.settings_ui.search_field, window, kKeyRoom);
    box.child(
        ui::div().flex_1().min_w(0).child(marked(ui::div().w_full().child(std::move(field)), "set-search-field", e)));
  }
  // Placed absolutely, the key takes no width from the field and lies over its right end. Top and
  // bottom of 0 stretch it over the box's height, so that items_center puts the words in the
  // middle.
  ui::Div key = ui::div()
                    .absolute()
                    .right(9)
                    .top(0)
                    .bottom(0)
                    .flex()
                    .items_center()
                    .font_family(std::string(kDialogMono))
                    .text_size(10.5f)
                    .text_colour(ui::rgb(0x4D4D4D))
                    .child(ui::text(search_key_words()).no_wrap());
  box.child(marked(std::move(key), "set-search-key", e));
  // A press in the box stays here, so the sheet behind doesn't take the keyboard from the field.
  box.on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); });
  return marked(std::move(box), "set-search", e);
}

// One name serves as the element's id and as its mark: the General page's tab is
// "set-page-general" in both.
ui::Div page_tab(Editor& e, Page page, bool selected, const Weak& weak) {
  const settings_view::PageLook& look = settings_view::look_of(page);
  const std::string id = fmt::format("set-page-{}", settings_dialog::identifier(page));
  ui::Div tab = ui::div()
                    .id(ui::ElementId(id))
                    .relative()
                    .flex()
                    .flex_row()
                    .items_center()
                    .w_full()
                    .h(30)
                    .rounded(8)
                    .padding_x(10)
                    .gap(10)
                    .text_size(12.5f)
                    .child(controls::icon(std::string(look.icon), ui::rgb(look.tint)).size(14))
                    .child(ui::text(std::string(settings_dialog::title(page))).truncate());
  if (selected) {
    tab.bg(ui::rgb(0x1A1A1A)).text_colour(ui::rgb(0xFFFFFF));
    // The accent bar lies 8 to the left of the tab, which is just the padding the tab column
    // leaves there, so it touches the side bar's edge. With 7 off the top and the bottom of a tab
    // 30 high, it is 16 tall. A change of the column's padding has to be followed here.
    tab.child(ui::div().absolute().left(-8).top(7).bottom(7).w(1).bg(ui::rgb(kDialogAccent)));
  } else {
    tab.text_colour(ui::rgb(0xA1A1A1));
    tab.cursor(ui::CursorStyle::pointing_hand)
        .hover_style(ui::StyleRefinement().bg(ui::rgb(0x151515)).text_colour(ui::rgb(0xEDEDED)));
  }
  // The selected tab has its click too: settings_show then scrolls its page to the top and has the
  // folders measured again. During a search no tab is selected, and a click on the current page's
  // tab leads back to that page.
  tab.on_click(on_editor<ui::ClickEvent>(weak, [page](Editor& ed, ui::Window&, Cx& c) { settings_show(ed, page, c); }));
  return marked(std::move(tab), id, e);
}

ui::Div sidebar(Editor& e, ui::Window& window, const Weak& weak) {
  const settings_dialog::Dialog& dialog = e.settings_ui.dialog;
  const bool searching = search_active(dialog);
  // The tab column takes the height left over by the other parts, which holds the version line at
  // the bottom of the side bar.
  ui::Div tabs = ui::div().flex().flex_col().flex_1().min_h(0).overflow_y_hidden().padding_y(4).padding_x(8).gap(1);
  for (const settings_view::PageGroup& group : settings_view::PAGE_GROUPS) {
    std::string label(group.label);
    // Only the letters a to z are raised. Other bytes, such as those of an accented letter in
    // UTF-8, pass unchanged, so no character is broken.
    for (char& c : label) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    tabs.child(ui::div()
                   .padding_top(12)
                   .padding_bottom(5)
                   .padding_x(10)
                   .font_family(std::string(kDialogMono))
                   .text_size(9.5f)
                   .text_colour(ui::rgb(0x4D4D4D))
                   .child(ui::text(std::move(label))));
    // A group is a run of neighbouring SettingsPage values: with first 3 and count 2 it takes the
    // pages 3 and 4. A new or moved page in the enum therefore shifts what the groups hold, and
    // PAGE_GROUPS must be changed with it.
    for (std::uint8_t i = group.first; i < group.first + group.count; ++i) {
      const Page page = static_cast<Page>(i);
      // While a search is shown dialog.page keeps its value but no tab is drawn as selected, since
      // the header then speaks of the search and not of the page.
      tabs.child(page_tab(e, page, !searching && dialog.page == page, weak));
    }
  }
  ui::Div version = ui::div()
                        .border_top(1)
                        .border_colour(ui::rgb(kDialogLine))
                        .padding_y(10)
                        .padding_x(16)
                        .font_family(std::string(kDialogMono))
                        .text_size(11)
                        .text_colour(ui::rgb(0x4D4D4D))
                        .child(ui::text(settings_view::version_words()));
  return ui::div()
      .flex()
      .flex_col()
      .w(236)
      .flex_none()
      .h_full()
      .bg(ui::rgb(0x0D0D0D))
      .border_right(1)
      .border_colour(ui::rgb(kDialogLine))
      .child(brand_card())
      .child(search_box(e, window))
      .child(std::move(tabs))
      .child(std::move(version));
}

ui::Div header(Editor& e, const Weak& weak) {
  const settings_dialog::Dialog& dialog = e.settings_ui.dialog;
  std::string title;
  std::string subtitle;
  if (search_active(dialog)) {
    title = "Search";
    // Trimmed in the same way as search_active judges it, so a query of "  cache " is quoted here
    // as "cache" although the field keeps the blanks.
    subtitle = fmt::format("Rows that match \"{}\".", trim_whitespace_and_newlines(dialog.query));
  } else {
    title = std::string(settings_dialog::title(dialog.page));
    subtitle = std::string(settings_view::look_of(dialog.page).blurb);
  }
  ui::Div block = ui::div()
                      .relative()
                      .flex()
                      .flex_col()
                      .flex_1()
                      .min_w(0)
                      .gap(5)
                      .child(ui::text(std::move(title)).text_size(21).font_weight(600))
                      .child(ui::text(std::move(subtitle)).text_size(12).text_colour(ui::rgb(0x8A8A8A)));
  ui::Div close = controls::tip(
      controls::icon_square(ui::ElementId("set-close"), "icons/close.svg", controls::ControlKind::ghost, std::nullopt),
      "Close (Esc)");
  close.relative();
  // The window is handed on so that close_settings can give the keyboard back to the editor.
  close.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window& w, Cx& c) { close_settings(ed, &w, c); }));
  return ui::div()
      .flex()
      .flex_row()
      .flex_none()
      .items_end()
      .padding_top(22)
      .padding_x(32)
      .padding_bottom(14)
      .gap(16)
      .border_bottom(1)
      .border_colour(ui::rgb(kDialogLine))
      .child(marked(std::move(block), "set-title", e))
      .child(marked(std::move(close), "set-close", e));
}

}  // namespace

// The header, the tabs, the fields and Escape all ask this one function, so they agree on when a
// search is on.
bool search_active(const settings_dialog::Dialog& dialog) {
  return !trim_whitespace_and_newlines(dialog.query).empty();
}

// A field is made only where it is missing, so a redraw keeps the text, the caret and the focus of
// one that is there, and so does closing and opening the dialog. The search field has to come
// before the focus step at the end, which uses it unasked.
void settings_fields(Editor& e, ui::Window* window, Cx& cx) {
  settings_view::SettingsUi& ui = e.settings_ui;
  if (!ui.search_field) {
    // Empty unless a query was set before the dialog was first drawn.
    ui::Entity<ui::TextInput> input = cx.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) {
      ui::TextInput view(ui.dialog.query);
      view.set_placeholder("Search settings");
      return view;
    });
    ui::Subscription typed =
        cx.subscribe<ui::text_input::Change>(input, [](Editor& ed, const ui::text_input::Change& change, Cx& c) {
          // The query is kept as typed, blanks included, and trimmed where it is judged. Typing
          // also ends a confirmation, because the row that asked for it may no longer be among the
          // results.
          ed.settings_ui.dialog.query = change.text;
          ed.settings_ui.dialog.confirming.reset();
          c.notify();
        });
    // The subscription is stored beside its field, so the two last equally long.
    ui.search_field.emplace(settings_view::FieldSlot{std::move(input), std::move(typed)});
  }
  if (!ui.agent_model_field) {
    // The stored name fills the field when it is made. With no name the field starts empty and
    // shows its placeholder.
    const std::string stored = e.settings.agentModel.value_or("");
    ui::Entity<ui::TextInput> input = cx.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) {
      ui::TextInput view(stored);
      view.set_placeholder("Default (the agent's own)");
      return view;
    });
    ui::Subscription typed =
        cx.subscribe<ui::text_input::Change>(input, [](Editor& ed, const ui::text_input::Change& change, Cx& c) {
          // The setting gets the trimmed name while the field keeps what was typed, so a blank at
          // the end isn't taken away under the person's hands: "  abc " is stored as "abc".
          // Nothing but blanks stores none, not an empty string, and that means the agent's own
          // model. Each change saves the settings at once; there is no separate step to confirm
          // the name.
          const std::string trimmed(trim_whitespace_and_newlines(change.text));
          ed.settings.agentModel = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
          ed.save_settings();
          c.notify();
        });
    ui.agent_model_field.emplace(settings_view::FieldSlot{std::move(input), std::move(typed)});
  }
  // Feedback's fields are needed on their own page and also during a search, whichever page the
  // search was begun from.
  if (ui.dialog.page == Page::feedback || search_active(ui.dialog)) feedback_fields(e, cx);
  if (ui.focus_search) {
    // Cleared before the window is looked at, so the wish is used up by one call: without a window
    // it is dropped and doesn't take the keyboard in some later drawing.
    ui.focus_search = false;
    if (window) {
      (void)ui.search_field->input.update(
          [&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { view.focus(*window, ic); });
    }
  }
}

std::optional<ui::AnyElement> settings_dialog(Editor& e, ui::Window& window, Cx& cx) {
  if (!e.settings_ui.dialog.open) return std::nullopt;
  // This has to come before the body and the side bar, because the search box draws the field that
  // is made here.
  settings_fields(e, &window, cx);
  // Each drawing of the open dialog passes here. The time in measured_at holds it back until a new
  // measuring is due, and the operations below reset that time to have one at once.
  settings_measure(e, cx);
  ui::AnyElement body = settings_body(e, window, cx);
  const Weak weak = cx.weak_entity();
  // page_scroll lives in the editor's state and not in this element, so the body keeps its place
  // from one drawing to the next. Putting a new handle there sends it back to the top.
  ui::Div scroll = ui::div()
                       .id(ui::ElementId("set-scroll"))
                       .flex()
                       .flex_col()
                       .flex_1()
                       .min_h(0)
                       .overflow_y_scroll()
                       .track_scroll(e.settings_ui.page_scroll)
                       .padding_x(32)
                       .padding_bottom(24)
                       .child(std::move(body));
  ui::Div main = ui::div().flex().flex_col().flex_1().min_w(0).h_full().child(header(e, weak)).child(std::move(scroll));
  // The dialog stops growing at 1220 by 800 and takes a share of a smaller window: one of 1000 by
  // 700 gives 960 by 658.
  const ui::Size<float> size = window.size();
  ui::Div box = ui::div()
                    .id(ui::ElementId("settings-dialog"))
                    .relative()
                    .flex()
                    .flex_row()
                    .w(std::min(1220.0f, size.width * 0.96f))
                    .h(std::min(800.0f, size.height * 0.94f))
                    .overflow_hidden()
                    .rounded(16)
                    .border(1)
                    .border_colour(ui::rgb(0x262626))
                    .bg(ui::rgb(0x111111))
                    .text_colour(ui::rgb(0xEDEDED))
                    .child(sidebar(e, window, weak))
                    .child(std::move(main));
  return sheet_over(e, marked(std::move(box), "settings-dialog", e), ui::ElementId("settings-rise"), cx);
}

void toggle_settings(Editor& e, ui::Window* window, Cx& cx) {
  settings_view::SettingsUi& ui = e.settings_ui;
  // An open dialog leaves by the same way as with the close button, so the confirmation ends and
  // the keyboard goes back here too.
  if (ui.dialog.open) {
    close_settings(e, window, cx);
    return;
  }
  ui.dialog.open = true;
  ui.dialog.confirming.reset();
  // With no time of a last measuring, the next drawing measures at once instead of showing sizes
  // from the last opening for a while.
  ui.measured_at.reset();
  log::diagnostic(fmt::format("settings open on {}", settings_dialog::identifier(ui.dialog.page)));
  // The dialog may open straight on the account page it was left on, without passing through
  // settings_show, so both places ask for the refresh.
  if (ui.dialog.page == Page::account) e.account_refresh_if_stale(cx);
  cx.notify();
}

// Unlike toggle_settings this leaves an open dialog open and just changes its page, and unlike
// settings_show it also opens a closed one.
void open_privacy(Editor& e, Cx& cx) {
  settings_view::SettingsUi& ui = e.settings_ui;
  ui.dialog.open = true;
  ui.dialog.page = Page::privacy;
  empty_search(ui);
  ui.dialog.confirming.reset();
  ui.measured_at.reset();
  // A new handle starts the page at its top. toggle_settings keeps the old one, since it comes
  // back to the same page.
  ui.page_scroll = ui::ScrollHandle();
  log::diagnostic(fmt::format("settings open on {}", settings_dialog::identifier(Page::privacy)));
  cx.notify();
}

void settings_show(Editor& e, Page page, Cx& cx) {
  settings_view::SettingsUi& ui = e.settings_ui;
  ui.dialog.page = page;
  // If the search stayed, the header would go on showing it and no tab would be marked, whatever
  // page was set on the line above.
  empty_search(ui);
  ui.dialog.confirming.reset();
  ui.measured_at.reset();
  ui.page_scroll = ui::ScrollHandle();
  log::diagnostic(fmt::format("settings page {}", settings_dialog::identifier(page)));
  if (page == Page::account) e.account_refresh_if_stale(cx);
  cx.notify();
}

// Page, query, scroll place and measured sizes are left alone, and the next opening finds them.
// Only the open state and a waiting confirmation end here.
void close_settings(Editor& e, ui::Window* window, Cx& cx) {
  e.settings_ui.dialog.open = false;
  e.settings_ui.dialog.confirming.reset();
  // Gives the keyboard back to the editor; otherwise the search field of a dialog that is no
  // longer drawn could keep it.
  if (window) e.focus.focus(*window);
  cx.notify();
}

bool settings_key(Editor& e, const ui::KeyDownEvent& event, ui::Window& window, Cx& cx) {
  settings_view::SettingsUi& ui = e.settings_ui;
  // Any other key, and Escape with a modifier held, is left to the other handlers, as is every key
  // while the dialog is closed.
  if (!ui.dialog.open || event.keystroke.key != "escape" || !event.keystroke.modifiers.none()) return false;
  window.stop_propagation();
  // One press does one step, from the innermost outwards. With a confirmation waiting and "key" in
  // the search, the first press ends the confirmation, the second clears the search and the third
  // closes the dialog. A query of blanks is no search, so Escape passes over it and closes.
  if (ui.dialog.confirming) {
    ui.dialog.confirming.reset();
    cx.notify();
  } else if (search_active(ui.dialog)) {
    settings_set_query(e, "", cx);
  } else {
    close_settings(e, &window, cx);
  }
  return true;
}

// A waiting confirmation stays, unlike with typing: the field raises no change here, so the
// handler that would end it doesn't run.
void settings_set_query(Editor& e, std::string query, Cx& cx) {
  settings_view::SettingsUi& ui = e.settings_ui;
  // The field comes first, while query still holds its text; the move on the next line takes it
  // away.
  if (ui.search_field) set_field_text(*ui.search_field, query);
  ui.dialog.query = std::move(query);
  cx.notify();
}

void set_settings_clipboard(std::shared_ptr<ui::Clipboard> clipboard) { clipboard_slot() = std::move(clipboard); }

void settings_copy(Editor& e, std::string text, Cx& cx) {
  std::shared_ptr<ui::Clipboard>& slot = clipboard_slot();
  // Made at the first copy and then kept in the slot for the later ones.
  if (!slot) slot = ui::make_system_clipboard();
  // The clipboard gets its text before the move into copied, which leaves nothing dependable in
  // text.
  slot->set_text(text);
  e.settings_ui.copied = std::move(text);
  cx.notify();
}

std::string settings_dump(const Editor& e) {
  const settings_view::SettingsUi& ui = e.settings_ui;
  // Three states can be told apart: "-" was not measured yet, "empty" was measured but has no
  // folder, and a folder that exists gives its size in words, even with 0 bytes in it.
  std::string graphic = "-";
  if (const auto found = ui.sizes.find("cache-graphic"); found != ui.sizes.end()) {
    graphic = found->second.exists ? settings_view::graphic_cache_words(found->second.bytes) : "empty";
  }
  std::string changelog = "-";
  if (ui.changelog) {
    // The dash gives way to the list, so a loaded changelog without entries prints nothing, not a
    // dash. A version 0.1.0 with two features and one fix reads "0.1.0:2+1".
    changelog.clear();
    for (const changelog::Entry& entry : ui.changelog->entries) {
      if (!changelog.empty()) changelog += ",";
      changelog += fmt::format("{}:{}+{}", entry.version, entry.features.size(), entry.fixes.size());
    }
  }
  // Read once and used twice, so the switches and the privacy page of one line agree.
  const online::Switches switches = online::current();
  // The tests look for pieces of this line that span neighbouring values, so the order and the
  // words between them count. The model and the delay are taken from Configured::now and
  // EngineSettings::load_default, not from the editor's own settings.
  std::string line =
      fmt::format("{} graphic-cache [{}] {} changelog {} watch [{}] vault {} model {} delay {:.3f} shared {} {} {}",
                  ui.dialog.describe(), graphic, ui.feedback ? ui.feedback->describe() : std::string("feedback -"),
                  changelog, e.watch_folders.describe(), project_folder::path_string(scripts::vault_folder()),
                  debug_optional(Configured::now().agentModel), EngineSettings::load_default().camera_picture_delay,
                  project_folder::path_string(SharedLibrary::locate_here().root()),
                  e.library_view.generate.auphonic.describe(), switches.describe());
  const MenuBarSwitch menu_bar = menu_bar_switch(e);
  line += fmt::format(" menu-bar {}", menu_bar.on ? "on" : "off");
  // The reason is put in quotes because it is a sentence with blanks of its own.
  if (menu_bar.refused) line += fmt::format(" \"{}\"", *menu_bar.refused);
  // Added at the very end and just for an open Privacy page, so on the other pages the line ends
  // with the menu-bar part.
  if (ui.dialog.open && ui.dialog.page == Page::privacy) line += " privacy-page " + privacy::page_dump(switches);
  return line;
}

// The editor's own operations, for the views outside this folder.
std::optional<ui::AnyElement> Editor::settings_dialog(ui::Window& window, Cx& cx) {
  // The editor:: is needed in all of these: inside a member function the bare name finds the
  // member itself and not the free function.
  return editor::settings_dialog(*this, window, cx);
}
void Editor::toggle_settings(ui::Window* window, Cx& cx) { editor::toggle_settings(*this, window, cx); }
void Editor::open_privacy(Cx& cx) { editor::open_privacy(*this, cx); }
void Editor::settings_show(Page page, Cx& cx) { editor::settings_show(*this, page, cx); }
void Editor::close_settings(ui::Window* window, Cx& cx) { editor::close_settings(*this, window, cx); }
bool Editor::settings_key(const ui::KeyDownEvent& event, ui::Window& window, Cx& cx) {
  return editor::settings_key(*this, event, window, cx);
}
void Editor::settings_set_query(std::string query, Cx& cx) { editor::settings_set_query(*this, std::move(query), cx); }
void Editor::settings_copy(std::string text, Cx& cx) { editor::settings_copy(*this, std::move(text), cx); }
std::string Editor::settings_dump() const { return editor::settings_dump(*this); }

}  // namespace corvelin::app::editor
