/*
 * Lists the text inputs' actions twice: once to register their types and once to tie keystrokes to
 * them within a key context. The two lists are independent, so a new action has to be added to the
 * registration list and, if a key should reach it, to the bindings too. A failed registration is
 * returned to the caller, while a binding that cannot be made stops the program.
 */
#include "ui/text_input/input_keys.h"

#include <string>

#include "core/program_stop.h"

namespace corvelin::ui {
namespace {

template <class... A>
Result<void, std::string> register_all() {
  // The braced list makes every registration call, left to right, before the loop looks at a
  // result. One failure therefore does not keep the later actions from being registered, and the
  // error returned is the first in list order.
  for (auto& registered : {register_action<A>()...}) {
    if (!registered) return registered;
  }
  return {};
}

template <class A>
void add_binding(std::vector<KeyBinding>& bindings, std::string_view keystroke, std::string_view predicate) {
  auto binding = KeyBinding::make<A>(keystroke, predicate);
  // Keystrokes and predicates are literals in this file, so a failure here is a mistake in the
  // table below, not a condition to recover from. The dereference that follows relies on this call
  // not returning.
  if (!binding) stop_program("text input binding " + std::string(keystroke) + ": " + binding.error());
  bindings.push_back(std::move(*binding));
}

}  // namespace

Result<void, std::string> register_text_input_actions() {
  using namespace text_input;
  return register_all<MoveLeft, MoveRight, MoveWordLeft, MoveWordRight, MoveToLineStart, MoveToLineEnd, MoveToStart,
                      MoveToEnd, SelectLeft, SelectRight, SelectWordLeft, SelectWordRight, SelectToLineStart,
                      SelectToLineEnd, SelectToStart, SelectToEnd, SelectAll, Backspace, Delete, DeleteWordLeft,
                      DeleteWordRight, Cut, Copy, Paste, Undo, Redo, Enter, SecondaryEnter, Escape, MoveUp, MoveDown,
                      SelectUp, SelectDown>();
}

std::vector<KeyBinding> text_input_bindings() {
  using namespace text_input;
  // No keystroke appears twice for the same context, so the order of the entries decides nothing
  // among them.
  std::vector<KeyBinding> bindings;
  // These predicates spell out the names held by kTextInputContext and kTextAreaContext; renaming
  // a context means changing both places, or the bindings stop matching.
  constexpr std::string_view kBoth = "TextInput || TextArea";
  constexpr std::string_view kArea = "TextArea";
  add_binding<MoveLeft>(bindings, "left", kBoth);
  add_binding<MoveRight>(bindings, "right", kBoth);
  add_binding<MoveWordLeft>(bindings, "ctrl-left", kBoth);
  add_binding<MoveWordRight>(bindings, "ctrl-right", kBoth);
  add_binding<MoveToLineStart>(bindings, "home", kBoth);
  add_binding<MoveToLineEnd>(bindings, "end", kBoth);
  add_binding<MoveToStart>(bindings, "ctrl-home", kBoth);
  add_binding<MoveToEnd>(bindings, "ctrl-end", kBoth);
  add_binding<SelectLeft>(bindings, "shift-left", kBoth);
  add_binding<SelectRight>(bindings, "shift-right", kBoth);
  add_binding<SelectWordLeft>(bindings, "ctrl-shift-left", kBoth);
  add_binding<SelectWordRight>(bindings, "ctrl-shift-right", kBoth);
  add_binding<SelectToLineStart>(bindings, "shift-home", kBoth);
  add_binding<SelectToLineEnd>(bindings, "shift-end", kBoth);
  add_binding<SelectToStart>(bindings, "ctrl-shift-home", kBoth);
  add_binding<SelectToEnd>(bindings, "ctrl-shift-end", kBoth);
  add_binding<SelectAll>(bindings, "ctrl-a", kBoth);
  add_binding<Backspace>(bindings, "backspace", kBoth);
  // Shift makes a different keystroke, so it needs its own entry to delete as plain Backspace
  // does.
  add_binding<Backspace>(bindings, "shift-backspace", kBoth);
  add_binding<Delete>(bindings, "delete", kBoth);
  add_binding<DeleteWordLeft>(bindings, "ctrl-backspace", kBoth);
  add_binding<DeleteWordRight>(bindings, "ctrl-delete", kBoth);
  add_binding<Cut>(bindings, "ctrl-x", kBoth);
  add_binding<Copy>(bindings, "ctrl-c", kBoth);
  add_binding<Paste>(bindings, "ctrl-v", kBoth);
  add_binding<Undo>(bindings, "ctrl-z", kBoth);
  add_binding<Redo>(bindings, "ctrl-shift-z", kBoth);
  add_binding<Redo>(bindings, "ctrl-y", kBoth);
  add_binding<Enter>(bindings, "enter", kBoth);
  // The three share one action, so its handler cannot tell which modifier was held.
  for (std::string_view held : {"ctrl-enter", "shift-enter", "alt-enter"})
    add_binding<SecondaryEnter>(bindings, held, kBoth);
  // From here on the bindings hold in the area alone; in a single-line input these keys match
  // nothing in this table.
  add_binding<Escape>(bindings, "escape", kArea);
  add_binding<MoveUp>(bindings, "up", kArea);
  add_binding<MoveDown>(bindings, "down", kArea);
  add_binding<SelectUp>(bindings, "shift-up", kArea);
  add_binding<SelectDown>(bindings, "shift-down", kArea);
  return bindings;
}

}  // namespace corvelin::ui
