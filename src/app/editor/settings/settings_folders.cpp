/*
 * Finds the sizes of the folders behind the Settings rows, clears them, and stores the folders a
 * user picks. settings_measure copies the folder list and hands it to measure_task, which measures
 * on the background executor and passes the result to stored. The state they share is in
 * e.settings_ui: `measuring` keeps a second run from starting, and an empty `measured_at` makes
 * the next run due at once. settings_clear empties `measured_at` so that sizes are read again. The
 * apply functions write the chosen folder to the settings, and apply_watch_add goes through
 * settings_watch.
 */
#include "app/editor/settings/settings_folders.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/path_prompt_of.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/scripts/vault_folder.h"
#include "app/settings_view/model/settings_dialog.h"
#include "app/settings_view/settings_widgets.h"
#include "core/files/folder_size.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/jobs/model_store.h"
#include "record/package/discard.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/desktop/path_prompt.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using Cx = ui::Context<Editor>;
using settings_view::FolderSize;

// Counted from the end of a measuring, since stored sets `measured_at` when the result arrives.
constexpr auto kMeasureEvery = std::chrono::seconds(5);

// A folder for which folder_size gives no value becomes {false, 0}, which keeps a missing folder
// distinct from an empty one, {true, 0}.
FolderSize size_of(const fs::path& folder) {
  const std::optional<std::uint64_t> bytes = folder_size(folder);
  if (!bytes) return {};
  return {true, *bytes};
}

// The form used only to compare two paths. lexically_normal works on the text alone, so "/a/./b"
// matches "/a/b", but a symbolic link doesn't match its target.
std::string compared(const fs::path& path) { return project_folder::path_string(path.lexically_normal()); }

settings_view::HubCount count_hub(const fs::path& hub) {
  std::error_code ec;
  fs::directory_iterator entries(hub, ec);
  if (ec) return {};
  settings_view::HubCount found{true, 0};
  // An error while stepping ends the loop, and the count so far is returned as readable. Only a
  // folder that can't be opened gives the default HubCount.
  for (auto it = entries; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // The match is case-sensitive and doesn't ask for a regular file: "three.JSON" is left out, a
    // directory "two.json" counts.
    if (it->path().extension() == ".json") ++found.count;
  }
  return found;
}

void stored(Editor& e, std::vector<SettingsFolder> measured, Measured result, Cx& cx) {
  settings_view::SettingsUi& ui = e.settings_ui;
  // Cleared before the comparison below, because both outcomes must let a later measuring start.
  ui.measuring = false;
  // A project that opened or closed meanwhile measures again: its rows show only what was measured for it.
  if (measured != settings_folders(e)) {
    ui.measured_at.reset();
    cx.notify();
    return;
  }
  // The time is taken now, not at the start, so a slow measuring doesn't make the next one due as
  // soon as it ends.
  ui.measured_at = cx.app().dispatcher().now();
  ui.sizes = std::move(result.sizes);
  ui.hub = result.hub;
  cx.notify();
}

ui::Task<void> measure_task(ui::WeakEntity<Editor> weak, ui::App& app, std::vector<SettingsFolder> folders,
                            fs::path hub) {
  // The job owns copies of its inputs and touches no editor state; the editor is reached again
  // only through `weak`, after the await.
  auto work = [folders, hub]() { return measure_folders(folders, hub); };
  auto job = app.background().spawn(std::move(work));
  Measured result = co_await std::move(job);
  (void)weak.update([&](Editor& e, Cx& cx) { stored(e, folders, std::move(result), cx); });
}

// The pointer leads into `folders`, so it holds only while that vector lives unchanged; null means
// no such key.
const SettingsFolder* find_folder(const std::vector<SettingsFolder>& folders, std::string_view key) {
  const auto found =
      std::find_if(folders.begin(), folders.end(), [&](const SettingsFolder& f) { return f.key == key; });
  return found == folders.end() ? nullptr : &*found;
}

// The analysis cache's entries but its graphic cache; only a folder that can't be listed fails.
Result<void, std::string> clear_analysis(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  if (ec) return unexpected(ec.message());
  // Paths are gathered first and removed afterwards, so the folder doesn't change under the
  // iterator.
  std::vector<fs::path> doomed;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().filename() != "graphic") doomed.push_back(it->path());
  }
  for (const fs::path& path : doomed) {
    // An entry that can't be removed doesn't stop the others, and the result is still a success.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  return {};
}

// Removes the folder itself too. remove_all reports no error for a missing folder, so clearing a
// model that isn't there succeeds.
Result<void, std::string> clear_whole(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) return unexpected(ec.message());
  return {};
}

}  // namespace

std::vector<SettingsFolder> settings_folders(const Editor& e) {
  std::vector<SettingsFolder> folders = {{"model-speech", settings_view::speech_folder()},
                                         {"model-matte", RVMModelStore::standard_folder()}};
  if (const OpenProject* open = e.state.open_project(); open && open->host) {
    const fs::path cache = project_folder::ProjectFolder::from_project_file(open->host->twin_url()).cache_folder();
    // This folder lies inside the next one, which is why measure_folders subtracts its size and
    // clear_analysis skips its name.
    folders.push_back({"cache-graphic", cache / "graphic"});
    folders.push_back({"cache-analysis", cache});
  }
  return folders;
}

Measured measure_folders(const std::vector<SettingsFolder>& folders, const fs::path& hub) {
  Measured result;
  std::optional<std::uint64_t> graphic;
  // Looked up before the loop, so the subtraction doesn't depend on the order of the list.
  if (const SettingsFolder* found = find_folder(folders, "cache-graphic")) {
    const FolderSize size = size_of(found->folder);
    if (size.exists) graphic = size.bytes;
  }
  for (const SettingsFolder& folder : folders) {
    FolderSize size = size_of(folder.folder);
    // With 10000 bytes in the cache and 4000 in the graphic folder, 6000 remain. The sizes are
    // unsigned and read one after the other, so a graphic size of 11000 must give 0 rather than
    // wrap round.
    if (folder.key == "cache-analysis" && graphic) size.bytes = size.bytes > *graphic ? size.bytes - *graphic : 0;
    result.sizes[folder.key] = size;
  }
  result.hub = count_hub(hub);
  return result;
}

bool measure_due(const settings_view::SettingsUi& ui, std::chrono::steady_clock::time_point now) {
  const bool shown = ui.dialog.page == settings_dialog::SettingsPage::library || search_active(ui.dialog);
  return shown && !ui.measuring && (!ui.measured_at || now - *ui.measured_at >= kMeasureEvery);
}

void settings_measure(Editor& e, Cx& cx) {
  if (!measure_due(e.settings_ui, cx.app().dispatcher().now())) return;
  // Set before the task is spawned, so another call made before the result arrives returns early.
  e.settings_ui.measuring = true;
  cx.spawn([folders = settings_folders(e), hub = scripts::camera_hub_folder()](ui::WeakEntity<Editor> weak,
                                                                               ui::App& app) {
      return measure_task(std::move(weak), app, folders, hub);
    }).detach();
}

void settings_clear(Editor& e, std::string_view key, Cx& cx) {
  // Comes before the lookup, so an unknown key ends the confirmation as well.
  e.settings_ui.dialog.confirming.reset();
  // Must outlive `found`, which points into it.
  const std::vector<SettingsFolder> folders = settings_folders(e);
  const SettingsFolder* found = find_folder(folders, key);
  if (!found) {
    cx.notify();
    return;
  }
  Result<void, std::string> cleared;
  if (key == "cache-graphic") {
    auto moved = corvelin::record::move_to_trash(found->folder, corvelin::record::replacement_trash());
    // Runs whether or not the move succeeded, and before the outcome is logged.
    graphics_cache::GraphicStore::forget();
    if (!moved) cleared = unexpected(moved.error().message);
  } else if (key == "cache-analysis") {
    cleared = clear_analysis(found->folder);
  } else {
    cleared = clear_whole(found->folder);
  }
  if (cleared) {
    log::diagnostic(fmt::format("settings cleared {}: {}", key, project_folder::path_string(found->folder)));
  } else {
    log::diagnostic(fmt::format("settings couldn't clear {}: {}", key, cleared.error()));
  }
  // Done after a failure too, since part of a folder may already be gone.
  e.settings_ui.measured_at.reset();
  cx.notify();
}

void settings_pick_folder(Editor& e, std::string prompt, ApplyFolder apply, Cx& cx) {
  ui::PathPromptOptions options{.files = false, .directories = true, .multiple = false, .prompt = std::move(prompt)};
  cx.spawn([asker = path_prompt(e, cx.app()), window = e.window, options = std::move(options),
            apply = std::move(apply)](ui::WeakEntity<Editor> weak, ui::App&) {
      // The inner coroutine captures nothing and takes all it needs as parameters: those are
      // copied into its frame, while captures would be lost with the closure at the first
      // suspension.
      return [](std::shared_ptr<ui::PathPrompt> asker, ui::WindowHandle window, ui::PathPromptOptions options,
                ApplyFolder apply, ui::WeakEntity<Editor> weak) -> ui::Task<void> {
        auto answer = co_await asker->prompt_for_paths(window.get(), options);
        // Covers a failed prompt, a cancelled one and an empty list, in that order; the order also
        // keeps each dereference valid.
        if (!answer || !*answer || (*answer)->empty()) co_return;
        const fs::path chosen = (**answer).front();
        (void)weak.update([&](Editor& ed, Cx& c) {
          apply(ed, chosen, c);
          c.notify();
        });
      }(asker, window, options, apply, std::move(weak));
    }).detach();
}

void apply_library_folder(Editor& e, const fs::path& chosen, Cx&) {
  e.settings.libraryFolder = chosen;
  // Dropped before the refresh, so the chosen folder takes effect at once.
  e.library_override.reset();
  e.save_settings();
  e.refresh_library();
}

// A failure is only logged; the caller gets no result.
void apply_shared_library(const fs::path& asset_root, const fs::path& chosen) {
  if (auto saved = settings_dialog::set_shared_library_at(asset_root, chosen); !saved) {
    log::diagnostic(fmt::format("settings: the shared library didn't move: {}", saved.error().message()));
  }
}

void apply_script_vault(Editor& e, const fs::path& chosen, Cx&) {
  e.settings.scriptVault = chosen;
  e.save_settings();
}

void apply_watch_add(Editor& e, const fs::path& chosen, Cx& cx) {
  std::vector<fs::path> folders = e.settings.watchFolders;
  const bool known = std::any_of(folders.begin(), folders.end(),
                                 [&](const fs::path& folder) { return compared(folder) == compared(chosen); });
  // A known folder isn't added again, but the list still goes through settings_watch and is saved
  // and logged.
  if (!known) folders.push_back(chosen);
  settings_watch(e, std::move(folders), cx);
}

void settings_watch(Editor& e, std::vector<fs::path> folders, Cx& cx) {
  e.settings.watchFolders = folders;
  e.save_settings();
  // Built before `folders` is moved into the watcher below, since the log line needs the paths
  // afterwards.
  std::vector<std::string> texts;
  for (const fs::path& folder : folders) texts.push_back(project_folder::path_string(folder));
  e.watch_folders.set_folders(std::move(folders));
  log::diagnostic(fmt::format("settings watch folders: {}", fmt::join(texts, ", ")));
  cx.notify();
}

}  // namespace corvelin::app::editor
