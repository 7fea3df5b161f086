/*
 * Builds the body of the Settings dialog afresh from the editor's state. settings_body asks
 * body_content which of four views applies and hands over to the matching page builder. The rows
 * page and the search page both draw settings through settings_row, which gets its control from
 * settings_control, while the shortcuts page and the search page share shortcut_rows.
 * result_groups and shortcut_groups only sort pointers into groups and draw nothing, so they can
 * be tested without a window. The one thing kept between drawings is the parsed changelog in
 * e.settings_ui.
 */
#include "app/editor/settings/settings_body.h"

#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "app/controls/grooves.h"
#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/settings/settings_control.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/settings_view/settings_widgets.h"
#include "app/shell/model/changelog.h"
#include "app/shell/shortcuts/shortcut_search.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "core/text/unicode_text.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using Cx = ui::Context<Editor>;
using Page = settings_dialog::SettingsPage;
using settings_view::section_title;

// Divider under a row; the last row of a group goes without it.
constexpr std::uint32_t kBodyLine = 0x181818;
constexpr std::uint32_t kBodyGrey = 0x8A8A8A;

ui::Div column() { return ui::div().flex().flex_col(); }

ui::Div grey_line(std::string text) {
  return ui::div().padding_top(18).text_size(12).text_colour(ui::rgb(kBodyGrey)).child(ui::text(std::move(text)));
}

// Fills e.settings_ui.changelog once. Later calls return at the first check, so a changelog file
// changed on disk is not read again while that value stays set.
void load_changelog(Editor& e) {
  if (e.settings_ui.changelog) return;
  const first_run::ShippedText shipped = changelog::text(e.surroundings.executable);
  log::diagnostic(fmt::format("changelog from {}",
                              shipped.path ? project_folder::path_string(*shipped.path) : "the copy built in"));
  // Set even when parsing yields no entries, so an empty changelog is not parsed again at each
  // drawing and changelog_page can dereference the value.
  e.settings_ui.changelog = settings_view::LoadedChangelog{changelog::parse(shipped.text), shipped.path};
}

// One bullet of the changelog. changelog::lead splits the item into an optional lead, drawn
// brighter and bolder, and the rest.
ui::Div item_row(const std::string& item) {
  const changelog::Lead split = changelog::lead(item);
  ui::Div words = ui::div().flex_1().min_w(0).text_colour(ui::rgb(0xA1A1A1));
  // The space is added here because lead and rest are separate text elements.
  if (split.lead) words.child(ui::text(*split.lead + " ").text_colour(ui::rgb(0xEDEDED)).font_weight(600));
  words.child(ui::text(split.rest));
  return ui::div()
      .flex()
      .flex_row()
      .gap(8)
      .padding_y(3)
      .text_size(12.5f)
      .line_height(18)
      .child(ui::div().flex_none().text_colour(ui::rgb(0x4D4D4D)).child(ui::text("•")))
      .child(std::move(words));
}

// Draws the installed version, then one block per entry in the order of the parsed list.
ui::AnyElement changelog_page(Editor& e) {
  load_changelog(e);
  ui::Div page = column();
  page.child(
      marked(grey_line(fmt::format("Installed: {}", settings_view::version_build())).relative(), "cl-installed", e));
  // A reference into the cached changelog, valid only after load_changelog above has filled it.
  const std::vector<changelog::Entry>& entries = e.settings_ui.changelog->entries;
  if (entries.empty()) {
    page.child(ui::div()
                   .padding_top(12)
                   .text_size(12)
                   .text_colour(ui::rgb(kBodyGrey))
                   .child(ui::text("No changelog came with this build.")));
  }
  for (const changelog::Entry& entry : entries) {
    ui::Div block = column().relative().margin_top(18).gap(6);
    block.child(
        ui::div()
            .flex()
            .flex_row()
            .items_end()
            .gap(10)
            .child(ui::text(entry.version).text_size(16).font_weight(600))
            .child(ui::text(entry.date).font_family("Sometype Mono").text_size(11).text_colour(ui::rgb(0x4D4D4D))));
    // Pairs each heading with a pointer to the entry's list, so the lists are not copied. A list
    // without items gets no heading either: an entry with fixes only shows just "Fixes".
    for (const auto& [name, items] : {std::pair{"Features", &entry.features}, std::pair{"Fixes", &entry.fixes}}) {
      if (items->empty()) continue;
      block.child(section_title(name));
      for (const std::string& item : *items) block.child(item_row(item));
    }
    // The version makes the mark's name, so version "1.2.0" is marked "cl-1.2.0".
    page.child(marked(std::move(block), "cl-" + entry.version, e));
  }
  return ui::AnyElement(std::move(page));
}

// The empty query stands for the whole table, which shortcut_groups then splits by scope.
ui::AnyElement shortcuts_page() {
  ui::Div page = column();
  for (ShortcutGroup& group : shortcut_groups(shortcuts::search(""))) {
    page.child(section_title(std::string(group.heading)));
    page.child(shortcut_rows(group.rows));
  }
  return ui::AnyElement(std::move(page));
}

// Draws the page's sections in the order settings_dialog::sections gives them.
ui::AnyElement rows_page(Editor& e, Page page, ui::Window& window, Cx& cx) {
  ui::Div body = column();
  for (const settings_dialog::Section& section : settings_dialog::sections(page)) {
    body.child(section_title(std::string(section.title)));
    // The index is needed to tell settings_row which row is last: in a section of three, i = 2
    // gives 3 == 3 and that row has no divider.
    for (std::size_t i = 0; i < section.rows.size(); ++i)
      body.child(settings_row(e, *section.rows[i], i + 1 == section.rows.size(), window, cx));
  }
  return ui::AnyElement(std::move(body));
}

// Settings matches come first, under their page headings, then matching shortcuts in a single
// ungrouped list.
ui::AnyElement search_page(Editor& e, ui::Window& window, Cx& cx) {
  const std::string& query = e.settings_ui.dialog.query;
  ui::Div body = column();
  const std::vector<ResultGroup> groups = result_groups(query);
  for (const ResultGroup& group : groups) {
    body.child(section_title(group.heading));
    for (std::size_t i = 0; i < group.rows.size(); ++i)
      body.child(settings_row(e, *group.rows[i], i + 1 == group.rows.size(), window, cx));
  }
  const std::vector<const shortcuts::Shortcut*> keys = shortcuts::search(query);
  if (!keys.empty()) {
    body.child(section_title("Shortcuts"));
    body.child(shortcut_rows(keys));
  }
  // Shown only when both searches came up empty; a query that matches just a shortcut must not
  // claim that nothing matches. The query is trimmed for the message, so " zzqxv " is quoted as
  // "zzqxv".
  if (groups.empty() && keys.empty()) {
    body.child(grey_line(fmt::format("Nothing matches \"{}\".", trim_whitespace_and_newlines(query))));
  }
  return ui::AnyElement(std::move(body));
}

}  // namespace

// The order of the checks matters: an active search wins over whichever page is selected.
// dialog.page is left alone, so that page shows again once the search is no longer active.
BodyContent body_content(const settings_dialog::Dialog& dialog) {
  if (search_active(dialog)) return BodyContent::search;
  if (dialog.page == Page::changelog) return BodyContent::changelog;
  if (dialog.page == Page::shortcuts) return BodyContent::shortcuts;
  return BodyContent::rows;
}

// Walks the matches once and opens a group whenever the page differs from that of the row before.
// Matches on pages A, A, B give two groups, the first headed by A's title and the section of its
// first match. The rows are pointers from settings_dialog::search, not copies.
std::vector<ResultGroup> result_groups(std::string_view query) {
  std::vector<ResultGroup> groups;
  // Empty at the start, so the first match always opens a group and groups.back() below is valid.
  std::optional<Page> heading_page;
  for (const settings_dialog::Row* row : settings_dialog::search(query)) {
    if (heading_page != row->page) {
      groups.push_back({fmt::format("{} · {}", settings_dialog::title(row->page), row->section), {}});
      heading_page = row->page;
    }
    groups.back().rows.push_back(row);
  }
  return groups;
}

// Goes through the table once per scope, which gives scope order outside and table order inside.
// The groups hold the table's pointers, so the vector passed in may be a temporary, but the
// shortcuts themselves must outlive the result.
std::vector<ShortcutGroup> shortcut_groups(const std::vector<const shortcuts::Shortcut*>& table) {
  using shortcuts::ShortcutScope;
  std::vector<ShortcutGroup> groups;
  // This list sets both the order of the groups and which scopes appear: a shortcut whose scope is
  // not named here lands in no group. A new scope has to be added to it.
  for (const ShortcutScope scope : {ShortcutScope::everywhere, ShortcutScope::edit_room, ShortcutScope::record_room,
                                    ShortcutScope::library_rail, ShortcutScope::settings_dialog}) {
    ShortcutGroup group{shortcuts::display_name(scope), {}};
    for (const shortcuts::Shortcut* row : table) {
      if (row->scope == scope) group.rows.push_back(row);
    }
    if (!group.rows.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

ui::AnyElement settings_body(Editor& e, ui::Window& window, Cx& cx) {
  // The rows case leaves the switch for the return below, which also gives the function a value on
  // every path.
  switch (body_content(e.settings_ui.dialog)) {
    case BodyContent::search: return search_page(e, window, cx);
    case BodyContent::changelog: return changelog_page(e);
    case BodyContent::shortcuts: return shortcuts_page();
    case BodyContent::rows: break;
  }
  return rows_page(e, e.settings_ui.dialog.page, window, cx);
}

// The words keep a fixed width of 230 so that controls line up from row to row; the control takes
// the remaining width and sits at its end.
ui::AnyElement settings_row(Editor& e, const settings_dialog::Row& row, bool last, ui::Window& window, Cx& cx) {
  ui::AnyElement control = settings_control(e, row, window, cx);
  ui::Div words = column().w(230).flex_none().gap(3).relative().child(
      ui::text(std::string(row.title)).text_size(12.5f).text_colour(ui::rgb(0xEDEDED)));
  if (!row.description.empty()) {
    words.child(
        ui::text(std::string(row.description)).text_size(11).line_height(15.5f).text_colour(ui::rgb(kBodyGrey)));
  }
  // The mark goes on the words, not the whole line: the row with key "menu-bar" is marked
  // "set-row-menu-bar".
  ui::Div line =
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(20)
          .min_h(46)
          .padding_y(9)
          .child(marked(std::move(words), fmt::format("set-row-{}", row.key), e))
          .child(ui::div().flex().flex_row().justify_end().flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0).child(
              std::move(control)));
  if (!last) line.border_bottom(1).border_colour(ui::rgb(kBodyLine));
  return ui::AnyElement(std::move(line));
}

// Each line holds the description, the menu text and the keys. The rows are read through pointers,
// so none may be null.
ui::AnyElement shortcut_rows(const std::vector<const shortcuts::Shortcut*>& rows) {
  ui::Div list = column();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const shortcuts::Shortcut& row = *rows[i];
    // A shortcut without a menu entry gives an empty string, which keeps the middle column in
    // place.
    std::string menu(row.menu.value_or(""));
    if (row.debug_only) menu += " (debug builds)";
    ui::Div keys =
        controls::field_well(ui::div().padding_y(3).padding_x(8).font_family("Sometype Mono").text_size(11.5f))
            .flex_none()
            .child(ui::text(shortcuts::key_words(row)).no_wrap());
    ui::Div line =
        ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(20)
            .min_h(34)
            .padding_y(6)
            .child(ui::div().w(300).flex_none().text_size(12.5f).child(ui::text(std::string(row.description))))
            .child(ui::div().flex_1().min_w(0).text_size(11).text_colour(ui::rgb(kBodyGrey)).child(ui::text(menu)))
            .child(std::move(keys));
    // With three rows, dividers follow i = 0 and i = 1 only.
    if (i + 1 < rows.size()) line.border_bottom(1).border_colour(ui::rgb(kBodyLine));
    list.child(std::move(line));
  }
  return ui::AnyElement(std::move(list));
}

}  // namespace corvelin::app::editor
