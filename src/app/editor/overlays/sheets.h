#pragma once
// The main view's sheets: the frame most of them share (a dimmed backdrop and a card that rises into
// place), the rename and move-to-Trash sheets of library projects, and the clip menu with its "Save as
// Template…" entry.

#include <optional>
#include <string>
#include <string_view>

#include "app/controls/rise.h"
#include "app/library/library_actions.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin {
struct Project;
}

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// How far through its entrance a card is drawn (app/controls/rise.h).
using controls::Rise;
using controls::rise_at;

// The card on a full-window backdrop of black at 0xB8, rising 6 px into place over 180 ms (fading in
// 120 ms with reduced motion), keyed by `animation`. A left press on the backdrop gives the keyboard back
// to the main view and leaves the sheet open. The backdrop starts `top` px below the window's top edge.
ui::AnyElement sheet_over(Editor& e, ui::Div card, ui::ElementId animation, ui::Context<Editor>& cx, float top = 0);

// The card of the rename and trash sheets, carrying its named mark.
ui::Div manage_card(Editor& e, const std::string& id);

// A project's name as the sheets show it (app/library, which the start view's cards share).
using library::shown_name;

// The rename sheet while a renaming is pending, else the trash sheet while a target waits, else none.
std::optional<ui::AnyElement> manage_sheet(Editor& e, ui::Window& window, ui::Context<Editor>& cx);

// The clip menu while one is pending and a project is open.
std::optional<ui::AnyElement> clip_menu(Editor& e, ui::Context<Editor>& cx);
// Whether the clip saves as a template: a graphic clip of the project with a visual source.
bool clip_saves_as_template(const Project* project, std::string_view clip);

}  // namespace corvelin::app::editor
