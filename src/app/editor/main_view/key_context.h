#pragma once
// The one key context the main view's root carries, chosen again every frame: it decides which key
// bindings act, so that typing into a field never moves the playhead or switches a tool, and the record
// keys act only in the Recording room with nothing over it.

#include <string_view>

namespace corvelin::app::editor {

class Editor;

inline constexpr std::string_view kEditorContext = "Editor";
inline constexpr std::string_view kEditorTypingContext = "EditorTyping";
inline constexpr std::string_view kRecordRoomContext = "RecordRoom";
inline constexpr std::string_view kSettingsDialogContext = "SettingsDialog";

// What the choice looks at. Every flag is whether that field, sheet or dialog is open or has the keyboard.
struct KeyContextInput {
  bool settings_open = false;
  bool recording_room = false;
  bool export_open = false;
  bool word_field = false;    // a transcript word is being fixed
  bool canvas_text = false;   // a graphic's words are being typed on the canvas
  bool rename_field = false;  // a library project's Rename sheet is open
  bool inspector_field = false;
  bool library_searching = false;
  bool key_typing = false;       // one of the service key inputs has the keyboard
  bool generate_typing = false;  // the Generated tab's prompt has the keyboard
  bool agent_typing = false;
  bool create_typing = false;
  bool brand_kit_editor = false;
  bool new_project = false;
  bool save_as_template = false;
  bool template_rename = false;
  bool page_capture = false;
  bool page_capture_asking = false;  // the page-capture sheet asks for consent rather than showing fields
};

// The first rule that holds: the Settings dialog, then the Recording room with no Export sheet over it,
// then the Editing room's "EditorTyping" while anything takes typed keys, else "Editor".
std::string_view key_context(const KeyContextInput& input);

// The input as the editor's state has it.
KeyContextInput key_context_input(const Editor& editor);

}  // namespace corvelin::app::editor
