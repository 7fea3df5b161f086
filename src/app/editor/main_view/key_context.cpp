#include "app/editor/main_view/key_context.h"

#include "app/editor/editor.h"

namespace corvelin::app::editor {

std::string_view key_context(const KeyContextInput& in) {
  if (in.settings_open) return kSettingsDialogContext;
  if (in.recording_room && !in.export_open) return kRecordRoomContext;
  const bool typing = in.word_field || in.canvas_text || in.rename_field || in.inspector_field ||
                      in.library_searching || in.key_typing || in.generate_typing || in.agent_typing ||
                      in.create_typing || in.export_open || in.brand_kit_editor || in.new_project ||
                      in.save_as_template || in.template_rename || (in.page_capture && !in.page_capture_asking);
  return typing ? kEditorTypingContext : kEditorContext;
}

KeyContextInput key_context_input(const Editor& e) {
  // A sheet with a text field counts while it is open, whether or not its field has the keyboard: a click on
  // the sheet's backdrop gives the keyboard back to the editor, and the keys must still not reach what lies
  // behind it.
  KeyContextInput in;
  in.settings_open = e.settings_ui.dialog.open;
  in.recording_room = e.room == Room::recording;
  in.export_open = e.export_sheet.ui.sheet.open && e.state.is_open();
  in.word_field = e.word_edit.has_value();
  in.canvas_text = e.graphics_mode.ui.text.has_value();
  in.rename_field = e.library_view.manage.renaming.has_value();
  in.inspector_field = e.field_edit.has_value();
  in.brand_kit_editor = e.kit_editor.brands.sheet.has_value();
  in.new_project = e.library_view.new_project.sheet.open;
  in.save_as_template = e.library_view.templates.save_sheet.has_value();
  in.template_rename = e.library_view.templates.renaming.has_value();
  in.library_searching = e.library_view.library.searching();
  in.key_typing = library_view::typing_in(e.library_view.generate.key_field) ||
                  library_view::typing_in(e.library_view.online_key_field) || e.library_view.generate.auphonic.typing();
  in.generate_typing = library_view::typing_in(e.library_view.generate.prompt);
  // The composer holds the keyboard: letters are its text, not the editor's single-key shortcuts.
  in.agent_typing = e.agent.composer &&
                    e.agent.composer->read([](const ui::TextArea& area) { return area.focused(); }).value_or(false);
  in.create_typing = e.creating.ui.typing();
  in.page_capture = e.page_capture.ui.sheet.has_value();
  in.page_capture_asking = in.page_capture && e.page_capture.ui.sheet->asking;
  return in;
}

}  // namespace corvelin::app::editor
