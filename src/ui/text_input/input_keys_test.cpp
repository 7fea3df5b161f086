/*
 * Runs the real bindings through a keymap next to those of an imagined surrounding room. Each case
 * parses a keystroke, asks the keymap what matches a path of contexts, and compares the name of
 * the first candidate.
 */
#include "ui/text_input/input_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvelin::ui {
namespace {

// Neither room action is registered: a binding is made from the type itself.
struct NextChapter : UnitAction<NextChapter> {
  static constexpr std::string_view kName = "test::NextChapter";
};
struct CloseSheet : UnitAction<CloseSheet> {
  static constexpr std::string_view kName = "test::CloseSheet";
};

TEST(TextInputKeys, TheInputsBindingsWinOverTheRoomsWhileOneHasTheKeyboard) {
  ASSERT_TRUE(register_text_input_actions());
  ASSERT_TRUE(register_text_input_actions());  // again: nothing changes
  EXPECT_TRUE(find_action("text_input::MoveWordRight"));

  Keymap keymap;
  // Bound as "cmd-right" but pressed as "ctrl-right" in the cases below, so the test also needs
  // both spellings to parse to the same keystroke.
  keymap.add({*KeyBinding::make<NextChapter>("cmd-right", "RecordRoom"),
              *KeyBinding::make<CloseSheet>("escape", "RecordRoom")});
  keymap.add(text_input_bindings());
  struct Case {
    std::string_view keystroke;
    // Outermost first: the focused input's context comes last.
    std::vector<std::string_view> contexts;
    std::string_view first;  // the action tried first; empty: none
  };
  // The first two cases press the same key with and without an input on the path, showing that the
  // room gets its key back once the input is gone.
  const std::vector<Case> cases{
      {"ctrl-right", {"RecordRoom", "TextInput"}, "text_input::MoveWordRight"},
      {"ctrl-right", {"RecordRoom"}, "test::NextChapter"},
      {"ctrl-shift-left", {"TextArea"}, "text_input::SelectWordLeft"},
      {"ctrl-backspace", {"TextInput"}, "text_input::DeleteWordLeft"},
      {"ctrl-y", {"TextInput"}, "text_input::Redo"},
      {"ctrl-shift-z", {"TextArea"}, "text_input::Redo"},
      {"enter", {"TextInput"}, "text_input::Enter"},
      {"shift-enter", {"TextArea"}, "text_input::SecondaryEnter"},
      {"alt-enter", {"TextInput"}, "text_input::SecondaryEnter"},
      // The single-line input leaves Escape and Up to whatever surrounds it; the area binds them.
      {"escape", {"RecordRoom", "TextInput"}, "test::CloseSheet"},
      {"escape", {"RecordRoom", "TextArea"}, "text_input::Escape"},
      {"up", {"TextInput"}, ""},
      {"shift-down", {"TextArea"}, "text_input::SelectDown"},
      {"a", {"TextInput"}, ""},  // typed, not bound
  };
  for (const Case& c : cases) {
    const auto keystroke = parse_keystroke(c.keystroke);
    ASSERT_TRUE(keystroke) << c.keystroke;
    const std::vector<const KeyBinding*> tried = keymap.matching(*keystroke, c.contexts);
    // An empty result is turned into an empty name, which both matches the "none" cases and avoids
    // calling front() on an empty vector.
    EXPECT_EQ(tried.empty() ? std::string_view() : tried.front()->action->name(), c.first) << c.keystroke;
  }
}

}  // namespace
}  // namespace corvelin::ui
