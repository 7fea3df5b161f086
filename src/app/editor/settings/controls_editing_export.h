#pragma once
// The Editing and Export pages' controls: the timeline and colour switches, the colour view, this
// project's read-only facts, the camera picture delay, and the export sheet's start-on preset, folder and
// the person's presets with Delete behind a second click.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/export_model/presets.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// The camera delay's words: "{} ms", the nearest whole millisecond.
std::string delay_words(double seconds);
// The preset after the chosen one, wrapping; the first when the chosen id is not listed; none without presets.
std::optional<std::string> next_preset(const std::vector<exporting::ExportPreset>& presets,
                                       const std::optional<std::string>& chosen);

// None for a key that is not one of these pages'.
std::optional<ui::AnyElement> editing_export_control(Editor& e, std::string_view key, ui::Window& window,
                                                     ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
