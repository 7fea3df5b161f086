// The project library's cards and actions on the start view: titles and posters read in the background, the
// card menu's rows, the rename that closes and reopens an open project, one duplicate at a time, and the
// move to the Trash after its sheet (a holder elsewhere is checked before and again in the background).

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/editor/editor.h"
#include "app/editor/menus/set_menus.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/sheets.h"
#include "app/library/library_actions.h"
#include "app/library/package_name.h"
#include "app/shell/model/product_name.h"
#include "core/files/project_folder.h"
#include "core/text/unicode_text.h"
#include "record/package/discard.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/desktop/window_calls.h"
#include "ui/platform/shell.h"
#include "ui/text_input/text_field.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using Weak = ui::WeakEntity<Editor>;
using library_view::Card;

bool manage_same_package(const fs::path& a, const fs::path& b) {
  return project_folder::standardized(a) == project_folder::standardized(b);
}

ui::Task<void> manage_cards_in_background(Weak weak, ui::App& app, std::vector<fs::path> paths) {
  auto job = app.background().spawn([paths = std::move(paths)] { return library::read_cards(paths); });
  std::map<fs::path, Card> cards = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    e.library_view.manage.reading = false;
    e.library_view.manage.cards = std::move(cards);
    cx.notify();
  });
}

// After an action: the library listed again, the menu closed and the cards read again.
void manage_after_action(Editor& e, ui::Context<Editor>& cx) {
  e.refresh_library();
  e.project_menu.reset();
  e.manage_read_cards(cx);
  cx.notify();
}

ui::Task<void> manage_duplicate_in_background(Weak weak, ui::App& app, fs::path package) {
  auto job = app.background().spawn([package] { return library::duplicate(package); });
  Result<fs::path, std::string> copy = co_await std::move(job);
  // The title is read here, off the main thread, like the copy.
  std::string title = copy ? library::title_of(*copy) : std::string();
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    e.library_view.manage.duplicating = false;
    if (!copy) {
      std::fprintf(stderr, "corvelin-app: library: duplicate failed: %s\n", copy.error().c_str());
      e.manage_status = copy.error();
    } else {
      std::fprintf(stderr, "corvelin-app: library: duplicated as %s\n", copy->string().c_str());
      e.manage_status = fmt::format("Duplicated as “{}”.", title);
    }
    manage_after_action(e, cx);
  });
}

ui::Task<void> manage_trash_in_background(Weak weak, ui::App& app, fs::path package, std::optional<fs::path> folder,
                                          std::string name) {
  auto job = app.background().spawn([package, folder]() -> Result<void, std::string> {
    if (auto holder = library::held_elsewhere(package)) return unexpected(*holder);
    auto moved = ::corvelin::record::move_to_trash(package, folder);
    if (!moved) return unexpected(moved.error().message);
    return {};
  });
  Result<void, std::string> moved = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    if (!moved) {
      std::fprintf(stderr, "corvelin-app: library: Trash failed: %s\n", moved.error().c_str());
      e.manage_status = moved.error();
    } else {
      std::fprintf(stderr, "corvelin-app: library: moved %s to the Trash\n",
                   library::package_name(package.string()).c_str());
      std::erase_if(e.settings.recents, [&](const fs::path& recent) { return manage_same_package(recent, package); });
      e.save_settings();
      e.manage_status = fmt::format("Moved “{}” to the {}.", name, "Trash");
    }
    manage_after_action(e, cx);
  });
}

}  // namespace

void Editor::manage_read_cards(ui::Context<Editor>& cx) {
  if (library_view.manage.reading) return;
  std::vector<fs::path> paths;
  for (const library::LibraryEntry& entry : entries) paths.push_back(entry.path);
  if (paths.empty()) {
    library_view.manage.cards.clear();
    return;
  }
  library_view.manage.reading = true;
  cx.spawn([paths = std::move(paths)](Weak weak, ui::App& app) mutable {
      return manage_cards_in_background(std::move(weak), app, std::move(paths));
    }).detach();
}

void Editor::manage_act(std::size_t n, const std::string& action, ui::Context<Editor>& cx) {
  project_menu.reset();
  if (n >= entries.size()) {
    cx.notify();
    return;
  }
  const library::LibraryEntry entry = entries[n];
  std::fprintf(stderr, "corvelin-app: library: %s %s\n", action.c_str(), entry.name.c_str());
  if (action == "open") {
    open_package(entry.path, cx);
  } else if (action == "rename") {
    const auto card = library_view.manage.cards.find(entry.path);
    const std::string current =
        card != library_view.manage.cards.end() ? card->second.title : library::title_of(entry.path);
    library_view.manage.renaming =
        library_view::Renaming{entry.path, std::nullopt, std::make_shared<ui::TextField>(false, current)};
  } else if (action == "duplicate") {
    if (!library_view.manage.duplicating) {
      library_view.manage.duplicating = true;
      manage_status = fmt::format("Duplicating {}…", library::package_name(entry.path.string()));
      cx.spawn([path = entry.path](Weak weak, ui::App& app) {
          return manage_duplicate_in_background(std::move(weak), app, path);
        }).detach();
    }
  } else if (action == "reveal") {
    cx.spawn([path = entry.path](Weak, ui::App& app) { return ui::reveal(app, path); }).detach();
  } else if (action == "trash") {
    library_view.manage.trash_target = entry.path;
  }
  cx.notify();
}

bool Editor::manage_close_if_open(const fs::path& package, ui::Context<Editor>& cx) {
  const OpenProject* open = state.open_project();
  if (!open || !open->host || !manage_same_package(open->host->package(), package)) return false;
  release_thumbnails();
  if (close_project()) set_menus(std::nullopt, std::nullopt, cx.app());
  if (ui::Window* shown = window.get()) ui::set_window_title(*shown, kProductName);
  return true;
}

void Editor::manage_rename_commit(ui::Context<Editor>& cx) {
  if (!library_view.manage.renaming) return;
  library_view::Renaming& renaming = *library_view.manage.renaming;
  const std::string proposed = renaming.input ? renaming.input->buffer.text() : std::string();
  std::optional<std::string> problem = library::name_problem(proposed);
  if (!problem) problem = library::held_elsewhere(renaming.package);
  if (problem) {
    renaming.error = std::move(problem);
    cx.notify();
    return;
  }
  const fs::path old_path = renaming.package;
  const bool was_open = manage_close_if_open(old_path, cx);
  auto renamed = library::rename_project(old_path, proposed);
  if (!renamed) {
    std::fprintf(stderr, "corvelin-app: library: rename refused: %s\n", renamed.error().c_str());
    if (library_view.manage.renaming) library_view.manage.renaming->error = renamed.error();
    if (was_open) open_package(old_path, cx);
    cx.notify();
    return;
  }
  std::fprintf(stderr, "corvelin-app: library: renamed to %s\n", renamed->string().c_str());
  bool rewritten = false;
  for (fs::path& recent : settings.recents) {
    if (manage_same_package(recent, old_path)) {
      recent = project_folder::standardized(*renamed);
      rewritten = true;
    }
  }
  if (rewritten) save_settings();
  library_view.manage.renaming.reset();
  manage_status = fmt::format("Renamed to “{}”.", trim_whitespace_and_newlines(proposed));
  manage_after_action(*this, cx);
  if (was_open) open_package(*renamed, cx);
}

void Editor::manage_trash_commit(ui::Context<Editor>& cx) {
  if (!library_view.manage.trash_target) return;
  const fs::path target = std::exchange(library_view.manage.trash_target, std::nullopt).value();
  if (auto holder = library::held_elsewhere(target)) {
    manage_status = *holder;
    cx.notify();
    return;
  }
  (void)manage_close_if_open(target, cx);
  const std::string name = shown_name(library_view.manage.cards, target);
  manage_status = fmt::format("Moving “{}” to the {}…", name, "Trash");
  cx.spawn([target, folder = ::corvelin::record::replacement_trash(), name](Weak weak, ui::App& app) {
      return manage_trash_in_background(std::move(weak), app, target, folder, name);
    }).detach();
  cx.notify();
}

std::string Editor::library_dump() const {
  std::vector<std::string> listed;
  for (const library::LibraryEntry& entry : entries) {
    const auto card = library_view.manage.cards.find(entry.path);
    if (card == library_view.manage.cards.end()) {
      listed.push_back(fmt::format("{}:-:none", entry.name));
    } else {
      listed.push_back(
          fmt::format("{}:{}:{}", entry.name, card->second.title, card->second.thumbnail ? "thumb" : "none"));
    }
  }
  const auto name_of = [](const std::optional<fs::path>& path) {
    return path ? library::package_name(path->string()) : std::string("-");
  };
  return fmt::format(
      "library [{}] menu {} rename {} trash {} note {}", fmt::join(listed, " | "),
      project_menu ? std::to_string(*project_menu) : std::string("-"),
      name_of(library_view.manage.renaming ? std::optional(library_view.manage.renaming->package) : std::nullopt),
      name_of(library_view.manage.trash_target), manage_status.value_or("-"));
}

}  // namespace corvelin::app::editor
