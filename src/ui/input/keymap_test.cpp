/*
 * Checks the order in which a keymap offers its bindings for a keystroke on a focus path, and what
 * KeyBinding::make refuses. One keymap is filled once and then queried by a table of cases. Its
 * bindings carry Row actions, so the names read back from the result of matching() show which
 * bindings were picked and in what order.
 */
#include "ui/input/keymap.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvelin::ui {
namespace {

// Stands for the action a binding sends: its name is the binding's row.
struct Row : Action {
  explicit Row(std::string name) : text(std::move(name)) {}
  std::string_view name() const override { return text; }
  // Rows share one type, so equals() has to tell two of them apart by their text.
  std::type_index type() const override { return typeid(Row); }
  std::unique_ptr<Action> boxed_clone() const override { return std::make_unique<Row>(text); }
  bool equals(const Action& other) const override { return other.name() == text; }
  std::string text;
};

KeyBinding bind(std::string_view keystroke, std::string row, std::string_view predicate = {}) {
  auto binding = KeyBinding::make(keystroke, std::make_unique<Row>(std::move(row)), predicate);
  EXPECT_TRUE(binding) << binding.error();
  return std::move(*binding);
}

TEST(Keymap, TheDeepestContextGoesFirstAndGlobalBindingsLast) {
  Keymap keymap;
  // The order of these rows is part of the test. Taking the later binding first regardless of
  // context would give "another editor tab", "tab everywhere", "rail next", "focus rail" for
  // "tab", which differs from the first case below, so depth and the global rule are both
  // exercised.
  keymap.add({
      bind("cmd-q", "quit"),
      bind("tab", "focus rail", "Editor"),
      bind("h", "hold (editor)", "Editor"),
      bind("h", "hold (record room)", "RecordRoom && !RecordTyping"),
      bind("escape", "cancel count", "RecordRoom"),
      bind("tab", "rail next", "LibraryRail"),
      bind("escape", "rail leave", "LibraryRail"),
      bind("tab", "tab everywhere"),
      bind("tab", "another editor tab", "Editor"),
  });
  using Contexts = std::vector<std::string_view>;
  struct Case {
    std::string_view keystroke;
    Contexts contexts;  // from the root to the focused element
    std::vector<std::string_view> tried;
  };
  // "shift-tab" finds nothing because the modifiers must be equal, not merely include those of the
  // binding. "ctrl-q" finds the binding written "cmd-q", even with no context on the path.
  const Case cases[] = {
      // The rail inside the editor has the keyboard: its binding wins; of the editor's two, the later.
      {"tab", {"Editor", "LibraryRail"}, {"rail next", "another editor tab", "focus rail", "tab everywhere"}},
      {"tab", {"Editor"}, {"another editor tab", "focus rail", "tab everywhere"}},
      {"shift-tab", {"Editor"}, {}},
      {"h", {"RecordRoom"}, {"hold (record room)"}},
      {"h", {"RecordRoom", "RecordTyping"}, {}},  // the script editor types the letter
      {"h", {"Editor"}, {"hold (editor)"}},
      {"escape", {"RecordRoom"}, {"cancel count"}},
      {"ctrl-q", {}, {"quit"}},
      {"cmd-q", {"Editor", "LibraryRail"}, {"quit"}},
      {"alt-cmd-q", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keystroke) + " in " + ::testing::PrintToString(c.contexts));
    // The views point into the text of the Row actions, which the keymap's bindings keep alive
    // through the loop.
    std::vector<std::string_view> tried;
    for (const KeyBinding* binding : keymap.matching(*parse_keystroke(c.keystroke), c.contexts)) {
      tried.push_back(binding->action->name());
    }
    EXPECT_EQ(tried, c.tried);
  }
}

TEST(Keymap, ABindingNeedsAKeystrokeAPredicateAndAnAction) {
  EXPECT_FALSE(KeyBinding::make("cmd-", std::make_unique<Row>("x")));
  // The predicate is 13 bytes long, so byte 14, counted from 1, is the first place past its end.
  EXPECT_EQ(KeyBinding::make("h", std::make_unique<Row>("x"), "RecordRoom &&").error(),
            "the key context predicate ends at byte 14 where a name, \"!\" or \"(\" should follow");
  EXPECT_FALSE(KeyBinding::make("h", nullptr));
}

}  // namespace
}  // namespace corvelin::ui
