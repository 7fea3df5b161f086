#pragma once
// What the three service key panels are built from: the dark card, the muted and warning lines, the marked
// small buttons, the "Get a key on …" link, and the masked key input made once with its typing handler.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/library_ui/generate_ui.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {

class Editor;

namespace key_panels {

using Press = std::function<void(Editor&, ui::Context<Editor>&)>;

inline constexpr std::uint32_t kWarning = 0xF87171;
inline constexpr std::uint32_t kMuted = 0xA1A1A1;

ui::Div card(std::string id);
ui::AnyElement line(std::string text, std::uint32_t colour = kMuted);
ui::Div row();
// A small button with its named mark; the press runs on the editor, then the editor redraws.
ui::Div button(Editor& e, std::string id, std::string label, bool primary, Press press, ui::Context<Editor>& cx);
// "Get a key on {site}", opening the page in the browser.
ui::Div get_key(Editor& e, std::string id, std::string_view site, std::string page, ui::Context<Editor>& cx);
// The host of an address: "https://www.fal.ai/x" gives "fal.ai".
std::string site_of(std::string_view address);

// Which editor job Enter runs, and whether focus changes redraw.
struct InputSpec {
  std::string id;           // the wrapper's element id and mark
  std::string placeholder;  // "Your fal key"
  void (Editor::*save)(ui::Context<Editor>&);
  bool redraw_on_focus;
};
// Makes the input on first need; then its element, in the sunken well, inside a wrapper that keeps a
// left-button press from the elements behind it.
ui::AnyElement input(Editor& e, std::optional<library_view::KeyInput>& slot, const InputSpec& spec,
                     ui::Window& window, ui::Context<Editor>& cx);
// The input's whole text, then the input emptied at once so the key does not stay on screen.
std::string take_text(library_view::KeyInput& input);

}  // namespace key_panels
}  // namespace corvelin::app::editor
