/*
 * Holds the Editor's out-of-line special members and the small helpers that look up the open
 * project, list the library and save settings.
 */
#include "app/editor/editor.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/editor/open_project.h"
#include "app/library/configured.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/player/screen.h"
#include "app/shell/model/product_name.h"
#include "core/files/app_support.h"
#include "core/log/log.h"
#include "ui/core/app.h"
#include "ui/desktop/window_calls.h"
#include "ui/platform/status_item.h"

namespace corvelin::app::editor {

// Null unless the state is Open. The State keeps ownership, so fetch the pointer again after
// anything that may close the project.
OpenProject* State::open_project() const {
  const auto* open = std::get_if<Open>(&value);
  return open ? open->project.get() : nullptr;
}

// Keeps only the address of `secrets`, which must outlive the result.
Surroundings Surroundings::of_process(SecretStore& secrets) {
  Surroundings surroundings;
  surroundings.secrets = &secrets;
  surroundings.support = app_support::folder();
  surroundings.executable = first_run::running_executable();
  return surroundings;
}

// Defaulted here because the header only forward-declares types held by unique_ptr, such as
// OpenProject, and destroying them needs their full definitions.
Editor::Editor() = default;
Editor::Editor(Editor&&) noexcept = default;
Editor::~Editor() = default;

void Editor::refresh_library() {
  const std::filesystem::path folder = library_override ? *library_override : settings.library();
  entries = library::list_packages(folder);
}

void Editor::save_settings() {
  // Applied before the write, so a failed save still leaves the new values in force.
  Configured::apply(settings);
  if (auto saved = Settings::save(settings, support, *surroundings.secrets); !saved) {
    log::warn("corvelin_app::editor", fmt::format("{}'s settings didn't save: {}", kProductName, saved.error()));
  }
}

}  // namespace corvelin::app::editor
