#pragma once
// The Library's Brands tab and the kit editor sheet as a view of their own: the state both keep across
// frames (`brands`) and everything that draws them or acts on them. The editor holds one and hands each call
// a host (kit_host.h) for what lies outside the view: the open project, the window, the Library and the agent.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit_editor/brands_ui.h"
#include "core/params/param_value.h"
#include "core/params/voice_chain.h"
#include "ui/element_tree/element.h"
#include "ui/window/focus.h"

namespace corvelin::ui {
struct KeyDownEvent;
struct MouseMoveEvent;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::kit_editor {
struct ExportSheet;
struct KitRow;
}  // namespace corvelin::app::kit_editor

namespace corvelin::app::kit_editor_view {

class KitEditorHost;

class KitEditorView {
 public:
  // The Brands tab: the kit list, one kit's row, the header's buttons, the open project's own graphics values,
  // the export sheet and the draft box, with what their buttons do.
  ui::AnyElement brands_body(KitEditorHost& host);
  ui::AnyElement brand_row(const kit_editor::KitRow& row, bool project_open, KitEditorHost& host);
  ui::AnyElement brands_header_actions(KitEditorHost& host);
  ui::AnyElement brand_graphics_here(KitEditorHost& host);
  ui::AnyElement brand_export_sheet(const kit_editor::ExportSheet& sheet, KitEditorHost& host);
  ui::AnyElement brands_draft_box(KitEditorHost& host);
  void brands_delete(const std::string& kit, KitEditorHost& host);
  void graphics_here_set(std::string_view key, const std::optional<ParamValue>& value, KitEditorHost& host);
  void brands_say(std::string_view text);
  void brands_import_choose(KitEditorHost& host);
  void brands_import(std::vector<std::filesystem::path> paths, KitEditorHost& host);
  void brands_export_choose(const std::string& kit, std::int64_t version, KitEditorHost& host);
  void brands_draft_start(KitEditorHost& host);

  // The kit editor sheet (kit_sheet.cpp and its neighbours): over the whole window while the Brands tab holds a
  // kit editor, none otherwise. Its value bars and the two voice-chain bars, its text fields and direction
  // texts, the font picker's Enter and rows, Esc and closing, and the builders of its buttons, chips and
  // switches with Save. `kit_key` and `kit_close` give back the handle the keyboard goes to, for the caller
  // to focus once the editor's update is over: a field losing the keyboard tells the editor, which must not
  // come while it is updating.
  std::optional<ui::AnyElement> kit_sheet(ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_bar(std::string id, std::string label, std::string value_text, kit_editor::BarSetter setter,
                         double value, double low, double high, KitEditorHost& host);
  void kit_bar_move(const ui::MouseMoveEvent& event, KitEditorHost& host);
  ui::AnyElement voice_amount(VoiceStepKind kind, const VoiceStep& step, KitEditorHost& host);
  ui::AnyElement voice_target(VoiceStepKind kind, std::string label, const VoiceStep& step, std::string unit,
                              KitEditorHost& host);
  ui::AnyElement kit_input(const std::string& key, const std::string& value, const std::string& placeholder,
                           ui::Window& window, KitEditorHost& host);
  void kit_commit(std::string_view field, std::string_view text, KitEditorHost& host);
  ui::AnyElement kit_area(const std::string& heading, const std::string& value, ui::Window& window,
                          KitEditorHost& host);
  void kit_direction_text(std::string_view heading, std::string_view text, KitEditorHost& host);
  void kit_font_pick(std::string_view text, KitEditorHost& host);
  void kit_font_list(std::string_view role, std::string_view value, KitEditorHost& host);
  std::optional<ui::FocusHandle> kit_key(const ui::KeyDownEvent& event, ui::Window& window, KitEditorHost& host);
  ui::FocusHandle kit_close(KitEditorHost& host);
  ui::AnyElement kit_button(std::string label, std::string id, std::function<void(KitEditorView&)> callback,
                            KitEditorHost& host);
  ui::AnyElement kit_chip(std::string label, std::string id, bool selected,
                          std::function<void(KitEditorView&)> callback, KitEditorHost& host);
  ui::AnyElement kit_switch(std::string id, bool on, std::function<void(KitEditorView&, bool)> callback,
                            KitEditorHost& host);
  void kit_save(KitEditorHost& host);
  // The sheet's section bodies and its right column, each drawn from the sheet's copy of the kit editor;
  // `kit_section_body` picks the selected section's, `kit_preview_body` the column for it.
  ui::AnyElement kit_section_body(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_colours_section(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_backdrop_section(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_fonts(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_logos(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_framing(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_captions_section(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_motion_section(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_delivery_section(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_graphics_section(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_voice(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_sound(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  ui::AnyElement kit_direction(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  std::vector<ui::AnyElement> kit_preview_body(const kit_editor::KitEditor& sheet, ui::Window& window,
                                               KitEditorHost& host);
  // The live preview of every section but Graphics, and the Graphics section's posters.
  std::vector<ui::AnyElement> kit_preview(const kit_editor::KitEditor& sheet, ui::Window& window, KitEditorHost& host);
  std::vector<ui::AnyElement> kit_graphics_previews(const kit_editor::KitEditor& sheet, ui::Window& window,
                                                    KitEditorHost& host);
  // Asks for one file with the confirm text; a file chosen while a kit editor is still open goes to the
  // action, then the sheet redraws. A cancelled chooser does nothing.
  void kit_choose_file(std::string confirm,
                       std::function<void(kit_editor::KitEditor&, const std::filesystem::path&)> action,
                       KitEditorHost& host);
  // Makes a sound ready to preview as a project would play it, in the background.
  void kit_sound_play(std::filesystem::path path, std::string key, std::uint64_t serial, KitEditorHost& host);

  kit_editor::BrandsUi brands;
};

}  // namespace corvelin::app::kit_editor_view
