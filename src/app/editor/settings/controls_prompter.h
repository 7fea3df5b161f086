#pragma once
// The prompter page's controls: text, reading line, guides, effects, output, display and speed, and voice
// follow's tuning. Every change goes through the same operations the recording room's prompter tab uses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/prompter/displays.h"
#include "app/prompter/prompter_settings.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// Whether the tweak changes a copy of the settings: a stepper's button is enabled only then.
bool tweak_changes(const prompter::PrompterSettings& settings, const prompter::Tweak& tweak);
// "Strict 0.30", "Balanced 0.50", "Loose 0.70".
std::string matching_words(double matching);
// The display button's label, and the pin its click gives: the next listed display, wrapping to Auto (none).
std::string display_label(const std::optional<prompter::DisplayPin>& pin);
std::optional<std::uint32_t> next_display(const std::optional<prompter::DisplayPin>& pin,
                                          const std::vector<prompter::Screen>& screens);

// None for a key that is not the prompter page's.
std::optional<ui::AnyElement> prompter_control(Editor& e, std::string_view key, ui::Window& window,
                                               ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
