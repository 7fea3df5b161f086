// Opening and closing projects: not part of the application yet. Opening says so and leaves the editor at
// the start view; closing has nothing to close.

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/shell/model/log.h"
#include "core/files/project_folder.h"

namespace corvelin::app::editor {

void Editor::open_package(const std::filesystem::path& package, ui::Context<Editor>&) {
  log::warn("corvelin_app::editor",
            fmt::format("{}: opening projects isn't built yet", project_folder::path_string(package)));
}

void Editor::close_project() {}

}  // namespace corvelin::app::editor
