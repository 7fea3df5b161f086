/*
 * Carries out an action on the edit buffer by its runtime type: moves come from a table, then
 * selecting all, copying and the edits are tried in turn. An action that matches none comes back
 * unhandled, so others may still take it. Typed text skips this dispatch and goes straight to the
 * buffer.
 */
#include "ui/text_input/edit_actions.h"

#include <string>
#include <typeindex>

#include "ui/text_input/input_keys.h"

namespace corvelin::ui {
namespace {

struct Move {
  std::type_index type;
  TextDirection direction;
  TextUnit unit;
  bool extend;
};

constexpr TextDirection kBack = TextDirection::kBackward;
constexpr TextDirection kFwd = TextDirection::kForward;

// The table is static, so the pointer returned stays good; null means the action is no move.
const Move* find_move(std::type_index type) {
  using namespace text_input;
  static const Move kMoves[] = {
      {typeid(MoveLeft), kBack, TextUnit::kCharacter, false},
      {typeid(MoveRight), kFwd, TextUnit::kCharacter, false},
      {typeid(MoveWordLeft), kBack, TextUnit::kWord, false},
      {typeid(MoveWordRight), kFwd, TextUnit::kWord, false},
      {typeid(MoveToLineStart), kBack, TextUnit::kLine, false},
      {typeid(MoveToLineEnd), kFwd, TextUnit::kLine, false},
      {typeid(MoveToStart), kBack, TextUnit::kAll, false},
      {typeid(MoveToEnd), kFwd, TextUnit::kAll, false},
      {typeid(SelectLeft), kBack, TextUnit::kCharacter, true},
      {typeid(SelectRight), kFwd, TextUnit::kCharacter, true},
      {typeid(SelectWordLeft), kBack, TextUnit::kWord, true},
      {typeid(SelectWordRight), kFwd, TextUnit::kWord, true},
      {typeid(SelectToLineStart), kBack, TextUnit::kLine, true},
      {typeid(SelectToLineEnd), kFwd, TextUnit::kLine, true},
      {typeid(SelectToStart), kBack, TextUnit::kAll, true},
      {typeid(SelectToEnd), kFwd, TextUnit::kAll, true},
  };
  for (const Move& move : kMoves) {
    if (move.type == type) return &move;
  }
  return nullptr;
}

}  // namespace

EditOutcome perform_edit_action(const Action& action, EditBuffer& buffer, Clipboard& clipboard, bool read_only) {
  using namespace text_input;
  const std::type_index type = action.type();
  if (const Move* move = find_move(type)) {
    buffer.move(move->direction, move->unit, move->extend);
    return {.handled = true};
  }
  if (type == typeid(SelectAll)) {
    buffer.select_all();
    return {.handled = true};
  }
  if (type == typeid(Copy) || type == typeid(Cut)) {
    // With nothing selected the clipboard keeps what it had. Copy ends here, while Cut goes on to
    // the erasing below.
    if (!buffer.selection().empty()) clipboard.set_text(buffer.selected_text());
    if (type == typeid(Copy)) return {.handled = true};
  }
  const bool edit = type == typeid(Cut) || type == typeid(Paste) || type == typeid(Backspace) ||
                    type == typeid(Delete) || type == typeid(DeleteWordLeft) || type == typeid(DeleteWordRight) ||
                    type == typeid(Undo) || type == typeid(Redo);
  if (!edit) return {};
  // Handled though nothing changes, so the action goes no further; a read-only Cut has already
  // copied by now and so acts as Copy.
  if (read_only) return {.handled = true};
  bool changed = false;
  if (type == typeid(Cut)) {
    // The selection is checked first because Backspace makes the same `erase` call: without the
    // check, Cut with nothing selected would delete as Backspace does.
    changed = !buffer.selection().empty() && buffer.erase(kBack);
  } else if (type == typeid(Paste)) {
    changed = buffer.insert(clipboard.text());
  } else if (type == typeid(Backspace)) {
    changed = buffer.erase(kBack);
  } else if (type == typeid(Delete)) {
    changed = buffer.erase(kFwd);
  } else if (type == typeid(DeleteWordLeft)) {
    changed = buffer.erase(kBack, TextUnit::kWord);
  } else if (type == typeid(DeleteWordRight)) {
    changed = buffer.erase(kFwd, TextUnit::kWord);
  } else if (type == typeid(Undo)) {
    changed = buffer.undo();
  } else {
    // Only Redo is left here; a type added to `edit` above needs a branch of its own or it would
    // redo.
    changed = buffer.redo();
  }
  return {.handled = true, .text_changed = changed};
}

EditOutcome type_text(std::string_view text, EditBuffer& buffer, bool read_only) {
  if (read_only) return {.handled = true};
  // Marked as typing so that undo can group it, unlike a paste, which passes no kind.
  return {.handled = true, .text_changed = buffer.insert(text, EditKind::kTyping)};
}

}  // namespace corvelin::ui
