#include "app/editor/main_view/key_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

namespace corvelin::app::editor {
namespace {

TEST(KeyContext, TheFirstRuleThatHoldsChoosesTheOneContext) {
  struct Case {
    const char* what;
    std::function<void(KeyContextInput&)> set;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"nothing open in the Editing room", [](KeyContextInput&) {}, "Editor"},
      {"settings over the Editing room", [](KeyContextInput& i) { i.settings_open = true; }, "SettingsDialog"},
      {"settings over the Recording room",
       [](KeyContextInput& i) {
         i.settings_open = true;
         i.recording_room = true;
       },
       "SettingsDialog"},
      {"settings above a typing field",
       [](KeyContextInput& i) {
         i.settings_open = true;
         i.word_field = true;
       },
       "SettingsDialog"},
      {"the Recording room", [](KeyContextInput& i) { i.recording_room = true; }, "RecordRoom"},
      {"export over the Recording room keeps the record keys off",
       [](KeyContextInput& i) {
         i.recording_room = true;
         i.export_open = true;
       },
       "EditorTyping"},
      {"a typing field does not matter in the Recording room",
       [](KeyContextInput& i) {
         i.recording_room = true;
         i.inspector_field = true;
       },
       "RecordRoom"},
      {"transcript word field", [](KeyContextInput& i) { i.word_field = true; }, "EditorTyping"},
      {"canvas text", [](KeyContextInput& i) { i.canvas_text = true; }, "EditorTyping"},
      {"rename field", [](KeyContextInput& i) { i.rename_field = true; }, "EditorTyping"},
      {"inspector field", [](KeyContextInput& i) { i.inspector_field = true; }, "EditorTyping"},
      {"library search", [](KeyContextInput& i) { i.library_searching = true; }, "EditorTyping"},
      {"agent composer", [](KeyContextInput& i) { i.agent_typing = true; }, "EditorTyping"},
      {"the Generated tab's prompt", [](KeyContextInput& i) { i.generate_typing = true; }, "EditorTyping"},
      {"a Create field", [](KeyContextInput& i) { i.create_typing = true; }, "EditorTyping"},
      {"export sheet", [](KeyContextInput& i) { i.export_open = true; }, "EditorTyping"},
      {"brand kit editor", [](KeyContextInput& i) { i.brand_kit_editor = true; }, "EditorTyping"},
      {"new project sheet", [](KeyContextInput& i) { i.new_project = true; }, "EditorTyping"},
      {"save as template", [](KeyContextInput& i) { i.save_as_template = true; }, "EditorTyping"},
      {"template rename", [](KeyContextInput& i) { i.template_rename = true; }, "EditorTyping"},
      {"page capture asking for consent",
       [](KeyContextInput& i) {
         i.page_capture = true;
         i.page_capture_asking = true;
       },
       "Editor"},
      {"page capture showing its fields", [](KeyContextInput& i) { i.page_capture = true; }, "EditorTyping"},
  };
  for (const Case& c : cases) {
    KeyContextInput input;
    c.set(input);
    EXPECT_EQ(key_context(input), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace corvelin::app::editor
