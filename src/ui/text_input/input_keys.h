#pragma once
// The text inputs' actions and their key bindings, after Linux habits. They hold in the inputs' own key
// contexts, "TextInput" for the single-line input and "TextArea" for the area; being deepest on the
// focus path while one has the keyboard, they win over the bindings of the room around it. Typed
// characters reach the input after every binding, as text.

#include <string_view>
#include <vector>

#include "core/result.h"
#include "ui/input/action.h"
#include "ui/input/keymap.h"

namespace corvelin::ui {

inline constexpr std::string_view kTextInputContext = "TextInput";
inline constexpr std::string_view kTextAreaContext = "TextArea";

namespace text_input {

#define CORVELIN_TEXT_ACTION(Type)                                  \
  struct Type : UnitAction<Type> {                                  \
    static constexpr std::string_view kName = "text_input::" #Type; \
  }

CORVELIN_TEXT_ACTION(MoveLeft);
CORVELIN_TEXT_ACTION(MoveRight);
CORVELIN_TEXT_ACTION(MoveWordLeft);
CORVELIN_TEXT_ACTION(MoveWordRight);
CORVELIN_TEXT_ACTION(MoveToLineStart);
CORVELIN_TEXT_ACTION(MoveToLineEnd);
CORVELIN_TEXT_ACTION(MoveToStart);
CORVELIN_TEXT_ACTION(MoveToEnd);
CORVELIN_TEXT_ACTION(SelectLeft);
CORVELIN_TEXT_ACTION(SelectRight);
CORVELIN_TEXT_ACTION(SelectWordLeft);
CORVELIN_TEXT_ACTION(SelectWordRight);
CORVELIN_TEXT_ACTION(SelectToLineStart);
CORVELIN_TEXT_ACTION(SelectToLineEnd);
CORVELIN_TEXT_ACTION(SelectToStart);
CORVELIN_TEXT_ACTION(SelectToEnd);
CORVELIN_TEXT_ACTION(SelectAll);
CORVELIN_TEXT_ACTION(Backspace);
CORVELIN_TEXT_ACTION(Delete);
CORVELIN_TEXT_ACTION(DeleteWordLeft);
CORVELIN_TEXT_ACTION(DeleteWordRight);
CORVELIN_TEXT_ACTION(Cut);
CORVELIN_TEXT_ACTION(Copy);
CORVELIN_TEXT_ACTION(Paste);
CORVELIN_TEXT_ACTION(Undo);
CORVELIN_TEXT_ACTION(Redo);
// Enter alone, and Enter with Control, Shift or Alt held (the secondary press).
CORVELIN_TEXT_ACTION(Enter);
CORVELIN_TEXT_ACTION(SecondaryEnter);
// The area's Escape, Up and Down: an element around it may take them first (a list of suggestions).
CORVELIN_TEXT_ACTION(Escape);
CORVELIN_TEXT_ACTION(MoveUp);
CORVELIN_TEXT_ACTION(MoveDown);
CORVELIN_TEXT_ACTION(SelectUp);
CORVELIN_TEXT_ACTION(SelectDown);

#undef CORVELIN_TEXT_ACTION

}  // namespace text_input

// Registers every action above; the application calls it once at start-up.
Result<void, std::string> register_text_input_actions();

// The bindings of both inputs, for `bind_keys`. The single-line input leaves Escape unbound, so a key
// listener around it gets it.
std::vector<KeyBinding> text_input_bindings();

}  // namespace corvelin::ui
