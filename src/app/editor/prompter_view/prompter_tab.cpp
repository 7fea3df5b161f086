// The Devovoru tab's six sections, each body a stand-in until the settings controls are drawn.

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

std::vector<std::pair<std::string, ui::AnyElement>> Editor::prompter_tab(ui::Window&, ui::Context<Editor>&) {
  const std::pair<const char*, const char*> sections[] = {
      {"Output", "output"},   {"Text", "text"},   {"Guides", "guides"}, {"Effects", "effects"},
      {"Behind the script", "behind"}, {"Follow my voice", "voice"}};
  std::vector<std::pair<std::string, ui::AnyElement>> out;
  for (const auto& [title, key] : sections) {
    out.emplace_back(title, ui::AnyElement(ui::div().w_full().h(64).child(stand_in(
                                fmt::format("prompter-tab-{}", key), fmt::format("{} settings", title), *this))));
  }
  return out;
}

}  // namespace corvelin::app::editor
