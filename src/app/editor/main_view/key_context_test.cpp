/*
 * Checks the choice of key context from both ends. The first test sets flags by hand and asks
 * key_context alone, which pins the order of its rules. The second changes the state of a headless
 * editor and goes through key_context_input as well, so it also covers how open sheets become
 * flags.
 */
#include "app/editor/main_view/key_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"

namespace corvelin::app::editor {
namespace {

TEST(KeyContext, TheFirstRuleThatHoldsChoosesTheOneContext) {
  struct Case {
    const char* what;
    std::function<void(KeyContextInput&)> set;
    std::string_view expected;
  };
  // The expected names are written out rather than taken from the header's constants, so changing
  // a constant's text fails here too. Cases with one flag show that the flag counts; cases with
  // two show which rule wins.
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
         // word_field alone would give "EditorTyping"; the settings rule returns before the typing
         // flags are looked at.
         i.settings_open = true;
         i.word_field = true;
       },
       "SettingsDialog"},
      {"the Recording room", [](KeyContextInput& i) { i.recording_room = true; }, "RecordRoom"},
      {"export over the Recording room keeps the record keys off",
       [](KeyContextInput& i) {
         // The open Export sheet makes the room's rule fail, and export_open is itself one of the
         // typing flags, so the result is "EditorTyping" and not "Editor".
         i.recording_room = true;
         i.export_open = true;
       },
       "EditorTyping"},
      {"a typing field does not matter in the Recording room",
       [](KeyContextInput& i) {
         // With no Export sheet the room's rule returns first, so inspector_field is never read.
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
         // page_capture counts as typing only while page_capture_asking is false. With both set
         // and nothing else, no typing flag holds and the choice falls through to "Editor".
         i.page_capture = true;
         i.page_capture_asking = true;
       },
       "Editor"},
      {"page capture showing its fields", [](KeyContextInput& i) { i.page_capture = true; }, "EditorTyping"},
  };
  for (const Case& c : cases) {
    // A fresh input for each case starts with every flag false, so no flag carries over from the
    // case before.
    KeyContextInput input;
    c.set(input);
    EXPECT_EQ(key_context(input), c.expected) << c.what;
  }
}

// The four sheets with a text field hold the Editing room's single keys off while they are open, whether or not
// their field has the keyboard; closed again, the keys are the editor's.
TEST(KeyContext, TheSheetsThatTakeTypingHoldTheEditorKeysOff) {
  testing::HeadlessEditor h;
  h.start();
  // Works the context out again from the editor's present state at each call, and hands it out of
  // the update as a string of its own.
  const auto context = [&] { return h.with([](Editor& e) { return std::string(key_context(key_context_input(e))); }); };
  // Stops the test if the editor does not start in "Editor", since the checks after each close
  // compare against that same state.
  ASSERT_EQ(context(), "Editor");
  // Each sheet is opened by filling its optional directly, with no field given the keyboard.
  // key_context_input only asks whether these optionals hold a value, so the contents are mere
  // filler.
  const struct {
    const char* what;
    std::function<void(Editor&)> open;
    std::function<void(Editor&)> close;
  } sheets[] = {
      {"a library project's Rename sheet",
       [](Editor& e) {
         e.library_view.manage.renaming = library_view::Renaming{"/library/Talk.scrivala", std::nullopt, nullptr};
       },
       [](Editor& e) { e.library_view.manage.renaming.reset(); }},
      {"the brand kit editor", [](Editor& e) { e.kit_editor.brands.sheet = kit_editor::KitEditor{}; },
       [](Editor& e) { e.kit_editor.brands.sheet.reset(); }},
      {"the Save as Template sheet", [](Editor& e) { e.library_view.templates.save_sheet.emplace().clip = "c1"; },
       [](Editor& e) { e.library_view.templates.save_sheet.reset(); }},
      {"the template rename sheet",
       [](Editor& e) {
         e.library_view.templates.renaming = library_view::TemplateRenaming{"tpl_1", "Lower third", nullptr, {}};
       },
       [](Editor& e) { e.library_view.templates.renaming.reset(); }},
  };
  // All sheets share one editor, so each must be closed before the next opens. The check after
  // closing matters: a sheet left open would give "EditorTyping" for the next one whether or not
  // that one counted.
  for (const auto& sheet : sheets) {
    h.with([&](Editor& e) { sheet.open(e); });
    EXPECT_EQ(context(), "EditorTyping") << sheet.what;
    h.with([&](Editor& e) { sheet.close(e); });
    EXPECT_EQ(context(), "Editor") << sheet.what;
  }
}

}  // namespace
}  // namespace corvelin::app::editor
