#include "app/editor/editor.h"

#include <utility>

#include <fmt/format.h>

#include "app/editor/open_project.h"
#include "app/editor/start_up.h"
#include "app/library/configured.h"
#include "app/shell/model/log.h"
#include "app/shell/model/product_name.h"
#include "core/files/app_support.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/platform/status_item.h"
#include "ui/theme/theme.h"

namespace corvelin::app::editor {

OpenProject* State::open_project() const {
  const auto* open = std::get_if<Open>(&value);
  return open ? open->project.get() : nullptr;
}

Surroundings Surroundings::of_process(SecretStore& secrets) {
  Surroundings surroundings;
  surroundings.secrets = &secrets;
  surroundings.support = app_support::folder();
  surroundings.executable = first_run::running_executable();
  return surroundings;
}

Editor::Editor() = default;
Editor::Editor(Editor&&) noexcept = default;
Editor::~Editor() = default;

Editor Editor::create(Launch launch, ui::WindowHandle window, ui::Context<Editor>& cx, Surroundings surroundings) {
  Editor editor;
  editor.surroundings = std::move(surroundings);
  editor.window = window;
  start_up(editor, std::move(launch), cx);
  return editor;
}

void Editor::refresh_library() {
  const std::filesystem::path folder = library_override ? *library_override : settings.library();
  entries = library::list_packages(folder);
}

void Editor::save_settings() {
  Configured::apply(settings);
  if (auto saved = Settings::save(settings, support, *surroundings.secrets); !saved) {
    log::warn("corvelin_app::editor", fmt::format("{}'s settings didn't save: {}", kProductName, saved.error()));
  }
}

ui::AnyElement Editor::render(ui::Window& window, ui::Context<Editor>&) {
  const ui::Theme& theme = ui::theme(&window);
  std::vector<ui::AnyElement> listed;
  listed.reserve(entries.size());
  for (std::size_t n = 0; n < entries.size(); ++n) {
    listed.emplace_back(
        ui::div().id(fmt::format("library-entry-{}", n)).child(ui::text(entries[n].name).text_size(14)));
  }
  return ui::AnyElement(ui::div()
                            .size_full()
                            .flex()
                            .flex_col()
                            .items_center()
                            .justify_center()
                            .gap(10)
                            .bg(theme.background)
                            .font_family(theme.font_family)
                            .text_colour(theme.foreground)
                            .child(ui::text(std::string(kProductName)).text_size(30).font_weight(600))
                            .child(ui::div().flex().flex_col().items_center().gap(6).children(std::move(listed))));
}

}  // namespace corvelin::app::editor
