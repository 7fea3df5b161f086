#pragma once
// What the three service key panels are built from: the dark card, the muted and warning lines, the marked
// small buttons, the "Get a key on …" link, and the masked key input made once with its typing handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/library_ui/generate_ui.h"
#include "app/library_view/library_host.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::ui {
struct ClickEvent;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::controls {
struct NamedMarks;
}

namespace corvelin::app::key_panels {

inline constexpr std::uint32_t kWarning = 0xF87171;
inline constexpr std::uint32_t kMuted = 0xA1A1A1;

ui::Div card(std::string id);
ui::AnyElement line(std::string text, std::uint32_t colour = kMuted);
ui::Div row();
// A small button with its named mark, whose click the caller's listener takes.
using Click = std::function<void(const ui::ClickEvent&, ui::Window&)>;
ui::Div marked_button(std::string id, std::string label, bool primary, Click click,
                      std::shared_ptr<controls::NamedMarks> marks);
// The same, whose press runs on the Library, then the Library redraws.
using ViewPress = std::function<void(library_view::LibraryView&, library_view::LibraryHost&)>;
ui::Div button(library_view::LibraryHost& host, std::string id, std::string label, bool primary, ViewPress press);
// "Get a key on {site}", opening the page in the browser.
ui::Div get_key(library_view::LibraryHost& host, std::string id, std::string_view site, std::string page);
// The host of an address: "https://www.fal.ai/x" gives "fal.ai".
std::string site_of(std::string_view address);

// Which Library job Enter runs, and whether focus changes redraw.
struct InputSpec {
  std::string id;           // the wrapper's element id and mark
  std::string placeholder;  // "Your fal key"
  void (library_view::LibraryView::*save)(library_view::LibraryHost&);
  bool redraw_on_focus;
};
// Makes the input on first need; then its element, in the sunken well, inside a wrapper that keeps a
// left-button press from the elements behind it.
ui::AnyElement input(library_view::LibraryHost& host, std::optional<library_view::KeyInput>& slot,
                     const InputSpec& spec, ui::Window& window);
// The input's whole text, then the input emptied at once so the key does not stay on screen.
std::string take_text(library_view::KeyInput& input);

}  // namespace corvelin::app::key_panels
