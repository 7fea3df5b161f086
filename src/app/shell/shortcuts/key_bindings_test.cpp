#include "app/shell/shortcuts/key_bindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "app/shell/shortcuts/shortcut_table.h"
#include "ui/testing/field_harness.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::shortcuts {
namespace {

// Stands in for the editor's actions, which the editor registers under their names before it binds.
class EditorStandIn final : public ui::Action {
 public:
  explicit EditorStandIn(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  std::type_index type() const override { return typeid(EditorStandIn); }
  std::unique_ptr<ui::Action> boxed_clone() const override { return std::make_unique<EditorStandIn>(name_); }
  bool equals(const ui::Action& other) const override { return other.type() == type() && other.name() == name_; }

 private:
  std::string name_;
};

void register_stand_in(std::string_view action) {
  const std::string name = "corvelin::" + std::string(action);
  ASSERT_TRUE(ui::register_action(ui::ActionInfo{
      .name = name,
      .type = typeid(EditorStandIn),
      .build = [name](std::string_view) -> Result<std::unique_ptr<ui::Action>, std::string> {
        return std::make_unique<EditorStandIn>(name);
      },
  }));
}

// Every action but `missing`.
void register_editor_stand_ins(std::string_view missing = {}) {
  for (const Shortcut* row : editor_rows()) {
    if (row->action != missing) register_stand_in(row->action);
  }
}

// First in this file: the others register every action, for the rest of the process.
TEST(KeyBindings, FailNamingAnActionTheEditorLacks) {
  register_editor_stand_ins("SettingsSearch");
  const auto bindings = key_bindings();
  ASSERT_FALSE(bindings);
  EXPECT_EQ(bindings.error(), "shortcuts::ALL names an action the editor doesn't bind: SettingsSearch");
}

TEST(KeyBindings, OnePerEditorRowInItsScopesContext) {
  register_editor_stand_ins();
  const auto bindings = key_bindings();
  ASSERT_TRUE(bindings) << bindings.error();
  ASSERT_EQ(bindings->size(), 55u);
  const std::vector<const Shortcut*> rows = editor_rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ui::KeyBinding& binding = (*bindings)[i];
    SCOPED_TRACE(::testing::Message() << "row " << i << " " << rows[i]->mac);
    EXPECT_EQ(binding.keystroke, *ui::parse_keystroke(rows[i]->mac));
    EXPECT_EQ(binding.action->name(), "corvelin::" + std::string(rows[i]->action));
    EXPECT_EQ(binding.predicate.has_value(), rows[i]->scope != ShortcutScope::everywhere);
  }
  const auto context = [&](std::size_t row) { return (*bindings)[row].predicate->text(); };
  struct Case {
    std::size_t row;
    std::string_view context;
  };
  const Case cases[] = {
      // Keys that type a character yield to a text field that has the keyboard.
      {3, "Editor && !TextInput && !TextArea"},
      {4, "Editor && !TextInput && !TextArea"},
      {24, "Editor && !TextInput && !TextArea"},
      {25, "RecordRoom && !RecordTyping && !TextInput && !TextArea"},
      {52, "LibraryRail && !TextInput && !TextArea"},
      // Keys that type nothing are bound in the scope's context alone.
      {7, "Editor"},
      {26, "Editor"},
      {34, "RecordRoom"},
      {37, "RecordRoom"},
      {45, "Editor"},
      {46, "Editor"},
      {49, "LibraryRail"},
      {50, "LibraryRail"},
      {54, "SettingsDialog"},
  };
  for (const Case& c : cases) EXPECT_EQ(context(c.row), c.context) << "row " << c.row;
  // The same key in two scopes: tab and shift-tab move to the rail from the editor, then along it.
  EXPECT_EQ((*bindings)[45].action->name(), "corvelin::FocusLibraryRail");
  EXPECT_EQ((*bindings)[49].action->name(), "corvelin::RailNext");
  EXPECT_EQ((*bindings)[50].action->name(), "corvelin::RailPrevious");
}

// A single-line input inside a room that hears the editor's actions.
struct RoomWithInput {
  explicit RoomWithInput(std::string room_context)
      : h(ui::TextInput("one two three"), [this, room_context](ui::AnyElement field) -> ui::AnyElement {
          return ui::div()
              .key_context(room_context)
              .on_action<EditorStandIn>(
                  [this](const EditorStandIn& action, ui::Window&) { heard.emplace_back(action.name()); })
              .padding(8)
              .child(std::move(field));
        }) {
    register_editor_stand_ins();
    ui::bind_keys(h.window.app(), *key_bindings());
    h.window.draw();
  }

  std::vector<std::string> heard;
  ui::FieldHarness<ui::TextInput> h;
};

TEST(KeyBindings, ControlRightInAFocusedInputMovesAWordInsteadOfTheNextChapter) {
  RoomWithInput room("RecordRoom");
  room.h.key("ctrl-right");  // nothing has the keyboard: the room's binding
  EXPECT_EQ(room.heard, std::vector<std::string>{"corvelin::RecordChapter"});

  room.h.click(room.h.text_start());
  room.h.key("ctrl-right");
  EXPECT_EQ(room.h.field().buffer.caret(), 3u);
  EXPECT_EQ(room.heard.size(), 1u);
}

TEST(KeyBindings, TypingInAnInputNeverPlaysOrShuttles) {
  RoomWithInput room("Editor");
  room.h.key("j");
  room.h.key("space");
  EXPECT_EQ(room.heard, (std::vector<std::string>{"corvelin::ShuttleBack", "corvelin::PlayPause"}));

  room.h.click(room.h.text_start());
  room.h.type("j k");
  EXPECT_EQ(room.h.value(), "j kone two three");
  EXPECT_EQ(room.heard.size(), 2u);
  // Keys that type nothing still reach the editor's bindings.
  room.h.key("tab");
  EXPECT_EQ(room.heard.back(), "corvelin::FocusLibraryRail");
}

}  // namespace
}  // namespace corvelin::app::shortcuts
