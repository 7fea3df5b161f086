#pragma once
// The Settings dialog's page body: the search results while a search is active, else the Changelog page,
// the Shortcuts page, or the current page's rows under their section headings. A row is its title and
// description at the left and its control (settings_control.h) at the right. Rebuilt every drawing; only
// the parsed changelog is kept, read the first time its page is drawn.

#include <string>
#include <string_view>
#include <vector>

#include "app/settings_view/model/settings_dialog.h"
#include "app/shell/shortcuts/shortcut_table.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

enum class BodyContent { search, changelog, shortcuts, rows };
BodyContent body_content(const settings_dialog::Dialog& dialog);

// The search's matching rows under one heading per page ("{page} · {section of its first match}"), in
// table order; a page's rows stay under one heading even across sections.
struct ResultGroup {
  std::string heading;
  std::vector<const settings_dialog::Row*> rows;
};
std::vector<ResultGroup> result_groups(std::string_view query);

// The shortcuts by where they work, in the order of the scopes, each keeping the table's order; scopes
// without shortcuts are left out.
struct ShortcutGroup {
  std::string_view heading;
  std::vector<const shortcuts::Shortcut*> rows;
};
std::vector<ShortcutGroup> shortcut_groups(const std::vector<const shortcuts::Shortcut*>& table);

ui::AnyElement settings_body(Editor& e, ui::Window& window, ui::Context<Editor>& cx);
// `last`: the final row of its group, drawn without the divider below.
ui::AnyElement settings_row(Editor& e, const settings_dialog::Row& row, bool last, ui::Window& window,
                            ui::Context<Editor>& cx);
ui::AnyElement shortcut_rows(const std::vector<const shortcuts::Shortcut*>& rows);

}  // namespace corvelin::app::editor
