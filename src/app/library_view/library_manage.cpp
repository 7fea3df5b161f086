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

#include "app/controls/view_tasks.h"
#include "app/library/library_actions.h"
#include "app/library/listing.h"
#include "app/library/package_name.h"
#include "app/library/settings.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/open_project/open_project.h"
#include "core/files/project_folder.h"
#include "core/text/unicode_text.h"
#include "record/package/discard.h"
#include "ui/core/app.h"
#include "ui/platform/shell.h"
#include "ui/text_input/text_field.h"

namespace corvelin::app::library_view {
namespace {

namespace fs = std::filesystem;

// Both sides are standardized first, because the recents, the open project and the listing may
// spell one package's path differently.
bool manage_same_package(const fs::path& a, const fs::path& b) {
  return project_folder::standardized(a) == project_folder::standardized(b);
}

// After an action: the library listed again, the menu closed and the cards read again.
void manage_after_action(LibraryView& v, LibraryHost& host) {
  // Listed first, since the card reading below takes its paths from this listing and would
  // otherwise read the old one.
  host.refresh_library();
  v.project_menu.reset();
  v.manage_read_cards(host);
  host.notify();
}

void manage_duplicated(LibraryView& v, const Result<fs::path, std::string>& copy, const std::string& title,
                       LibraryHost& host) {
  // Cleared on failure as well as success; while it is set, `manage_act` starts no further
  // duplicate.
  v.manage.duplicating = false;
  if (!copy) {
    std::fprintf(stderr, "corvelin-app: library: duplicate failed: %s\n", copy.error().c_str());
    v.manage_status = copy.error();
  } else {
    std::fprintf(stderr, "corvelin-app: library: duplicated as %s\n", copy->string().c_str());
    v.manage_status = fmt::format("Duplicated as “{}”.", title);
  }
  manage_after_action(v, host);
}

void manage_trashed(LibraryView& v, const Result<void, std::string>& moved, const fs::path& package,
                    const std::string& name, LibraryHost& host) {
  if (!moved) {
    std::fprintf(stderr, "corvelin-app: library: Trash failed: %s\n", moved.error().c_str());
    v.manage_status = moved.error();
  } else {
    std::fprintf(stderr, "corvelin-app: library: moved %s to the Trash\n",
                 library::package_name(package.string()).c_str());
    // Only a package that really moved leaves the recents; after a failed move it is still in
    // place and stays listed. Every entry naming it goes, however its path is spelled.
    std::erase_if(host.settings().recents,
                  [&](const fs::path& recent) { return manage_same_package(recent, package); });
    host.save_settings();
    v.manage_status = fmt::format("Moved “{}” to the {}.", name, "Trash");
  }
  // Runs after a failure too, so the cards show what the folder holds now.
  manage_after_action(v, host);
}

}  // namespace

// Collects the listed packages' paths here, reads their titles and posters in the background, then
// swaps in the whole result. One reading runs at a time; a call during it starts nothing.
void LibraryView::manage_read_cards(LibraryHost& host) {
  if (manage.reading) return;
  std::vector<fs::path> paths;
  // The paths are copied out because the host serves this one update and the background work must
  // not touch it.
  for (const library::LibraryEntry& entry : host.library_entries()) paths.push_back(entry.path);
  // With nothing to read the old cards are dropped at once, without a background task.
  if (paths.empty()) {
    manage.cards.clear();
    return;
  }
  manage.reading = true;
  controls::start_in_background(
      host, [paths = std::move(paths)] { return library::read_cards(paths); },
      [](LibraryView& v, std::map<fs::path, Card> cards, LibraryHost& h) {
        v.manage.reading = false;
        // Replaced whole rather than merged, so cards of packages that are gone don't linger.
        v.manage.cards = std::move(cards);
        h.notify();
      });
}

// `n` is a position in the listing as it stands now. The menu closes whatever the action; a
// position past the end, as after the list has shrunk, does nothing more.
void LibraryView::manage_act(std::size_t n, const std::string& action, LibraryHost& host) {
  project_menu.reset();
  const std::vector<library::LibraryEntry>& entries = host.library_entries();
  if (n >= entries.size()) {
    host.notify();
    return;
  }
  // A copy, because an action may have the host change the list that `entries` refers to.
  const library::LibraryEntry entry = entries[n];
  std::fprintf(stderr, "corvelin-app: library: %s %s\n", action.c_str(), entry.name.c_str());
  if (action == "open") {
    host.open_package(entry.path);
  } else if (action == "rename") {
    const auto card = manage.cards.find(entry.path);
    // The card's title is used when it has been read; until then the title is read from the
    // package itself.
    const std::string current = card != manage.cards.end() ? card->second.title : library::title_of(entry.path);
    manage.renaming = Renaming{entry.path, std::nullopt, std::make_shared<ui::TextField>(false, current)};
  } else if (action == "duplicate") {
    // A second request while a copy is being made is ignored, and the flag falls again in
    // `manage_duplicated`.
    if (!manage.duplicating) {
      manage.duplicating = true;
      manage_status = fmt::format("Duplicating {}…", library::package_name(entry.path.string()));
      // The title is read off the main thread, like the copy.
      controls::start_in_background(
          host,
          [package = entry.path] {
            Result<fs::path, std::string> copy = library::duplicate(package);
            // Read before `copy` is moved into the pair below, and left empty when the copy
            // failed, as only the success note uses it.
            std::string title = copy ? library::title_of(*copy) : std::string();
            return std::pair{std::move(copy), std::move(title)};
          },
          [](LibraryView& v, std::pair<Result<fs::path, std::string>, std::string> done, LibraryHost& h) {
            manage_duplicated(v, done.first, done.second, h);
          });
    }
  } else if (action == "reveal") {
    controls::spawn(host, [path = entry.path](auto, ui::App& app) { return ui::reveal(app, path); }).detach();
  } else if (action == "trash") {
    // Only opens the question; `manage_trash_commit` does the move once the sheet is confirmed.
    manage.trash_target = entry.path;
  }
  host.notify();
}

// True only when this call closed the project, which tells a rename whether it has to open it
// again. A start view, an open project without a host or another package gives false.
bool LibraryView::manage_close_if_open(const fs::path& package, LibraryHost& host) {
  const editor::OpenProject* open = host.open_project();
  if (!open || !open->host || !manage_same_package(open->host->package(), package)) return false;
  host.close_project();
  return true;
}

// Checks the name, closes the package if it is open, renames it, then rewrites the recents and
// opens it again under its new path. A refusal at any step keeps the rename sheet up with the
// reason in it.
void LibraryView::manage_rename_commit(LibraryHost& host) {
  if (!manage.renaming) return;
  Renaming& renaming = *manage.renaming;
  const std::string proposed = renaming.input ? renaming.input->buffer.text() : std::string();
  std::optional<std::string> problem = library::name_problem(proposed);
  // Asked only once the name itself is fine, so a bad name is reported first.
  if (!problem) problem = library::held_elsewhere(renaming.package);
  if (problem) {
    renaming.error = std::move(problem);
    host.notify();
    return;
  }
  // Copied out, since `renaming` refers into `manage.renaming`, which is reset further down while
  // the old path is still needed.
  const fs::path old_path = renaming.package;
  // Closed before the rename, so no project is open on a path that is about to go away.
  const bool was_open = manage_close_if_open(old_path, host);
  auto renamed = library::rename_project(old_path, proposed);
  if (!renamed) {
    std::fprintf(stderr, "corvelin-app: library: rename refused: %s\n", renamed.error().c_str());
    // Looked at afresh, because closing the project ran in between.
    if (manage.renaming) manage.renaming->error = renamed.error();
    // The package kept its old path, so the project closed above comes back from there.
    if (was_open) host.open_package(old_path);
    host.notify();
    return;
  }
  std::fprintf(stderr, "corvelin-app: library: renamed to %s\n", renamed->string().c_str());
  bool rewritten = false;
  // Rewritten in place, so the project keeps its position in the recents, and the settings are
  // saved only when an entry changed.
  for (fs::path& recent : host.settings().recents) {
    if (manage_same_package(recent, old_path)) {
      recent = project_folder::standardized(*renamed);
      rewritten = true;
    }
  }
  if (rewritten) host.save_settings();
  manage.renaming.reset();
  // Shows the name without outer blanks: "  Trip " typed gives "Renamed to “Trip”."
  manage_status = fmt::format("Renamed to “{}”.", trim_whitespace_and_newlines(proposed));
  manage_after_action(*this, host);
  if (was_open) host.open_package(*renamed);
}

void LibraryView::manage_trash_commit(LibraryHost& host) {
  if (!manage.trash_target) return;
  // Taking the target out closes the sheet, and a second confirmation stops at the check above.
  const fs::path target = std::exchange(manage.trash_target, std::nullopt).value();
  // Checked before the project is closed, so a package held elsewhere is left as it was, with only
  // the note changed.
  if (auto holder = library::held_elsewhere(target)) {
    manage_status = *holder;
    host.notify();
    return;
  }
  (void)manage_close_if_open(target, host);
  // Taken now, because the cards may have been read again by the time the move finishes and needs
  // the name for its note.
  const std::string name = library::shown_name(manage.cards, target);
  manage_status = fmt::format("Moving “{}” to the {}…", name, "Trash");
  controls::start_in_background(
      host,
      [target, folder = ::corvelin::record::replacement_trash()]() -> Result<void, std::string> {
        // Checked again because another holder may have taken the package between the confirmation
        // and this task's turn.
        if (auto holder = library::held_elsewhere(target)) return unexpected(*holder);
        auto moved = ::corvelin::record::move_to_trash(target, folder);
        if (!moved) return unexpected(moved.error().message);
        return {};
      },
      [target, name](LibraryView& v, Result<void, std::string> moved, LibraryHost& h) {
        manage_trashed(v, moved, target, name, h);
      });
  host.notify();
}

// Writes the start view's state on one line, with a dash for whatever is not set. One package "a"
// with its card read and nothing else going on gives "library [a:Trip:thumb] menu - rename - trash
// - note -".
std::string LibraryView::library_dump(const std::vector<library::LibraryEntry>& entries) const {
  std::vector<std::string> listed;
  for (const library::LibraryEntry& entry : entries) {
    const auto card = manage.cards.find(entry.path);
    if (card == manage.cards.end()) {
      // No card has been read for this package yet, so neither a title nor a poster is known.
      listed.push_back(fmt::format("{}:-:none", entry.name));
    } else {
      listed.push_back(
          fmt::format("{}:{}:{}", entry.name, card->second.title, card->second.thumbnail ? "thumb" : "none"));
    }
  }
  const auto name_of = [](const std::optional<fs::path>& path) {
    return path ? library::package_name(path->string()) : std::string("-");
  };
  return fmt::format("library [{}] menu {} rename {} trash {} note {}", fmt::join(listed, " | "),
                     project_menu ? std::to_string(*project_menu) : std::string("-"),
                     name_of(manage.renaming ? std::optional(manage.renaming->package) : std::nullopt),
                     name_of(manage.trash_target), manage_status.value_or("-"));
}

}  // namespace corvelin::app::library_view
