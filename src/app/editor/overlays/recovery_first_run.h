#pragma once
// The two sheets that greet the start of work: the interrupted-recording sheet, offering each recording a
// crash left behind in turn (finish it, move it to the Trash after a question, or open the project without
// it), and the first-run sheet introducing the two rooms, whose dismissal the settings remember.

#include <optional>

#include "core/time/date.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
struct KeyDownEvent;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

std::optional<ui::AnyElement> recovery_sheet(Editor& e, ui::Context<Editor>& cx);
std::optional<ui::AnyElement> first_run_sheet(Editor& e, ui::Context<Editor>& cx);

// The interrupted-recording sheet's buttons.
void recovery_cancel(Editor& e, ui::Context<Editor>& cx);
void recovery_delete(Editor& e, ui::Context<Editor>& cx);
void recovery_not_now(Editor& e, ui::Context<Editor>& cx);
void recovery_finish(Editor& e, ui::Context<Editor>& cx);
// Moves the offer on screen to the Trash (CORVELIN_TRASH when set); then the next offer shows, or the
// project opens after the last, or the library is listed again when the whole package went.
void recovery_trash(Editor& e, Date now, ui::Context<Editor>& cx);

// "Start": the first-run sheet goes for good and the Recording room shows.
void first_run_start(Editor& e, ui::Context<Editor>& cx);
// A plain Escape closes the first-run sheet for good, in the room it was in; true when it did.
bool first_run_key(Editor& e, const ui::KeyDownEvent& event, ui::Window& window, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
