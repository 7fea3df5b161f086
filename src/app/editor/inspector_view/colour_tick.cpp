/*
 * Starts background jobs while the column draws and brings their results back into the open
 * project's ColourUi. One call to colour_tick can start a listing, a tile render or both, and the
 * listing and rendering flags keep each kind to one job at a time. The coroutines hand the slow
 * work to the background executor, then write results inside weak.update. Each applied result asks
 * for a redraw, whose tick can start the following tile.
 */
#include "app/editor/inspector_view/colour_tick.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "api/ops/assets/asset_service.h"
#include "app/editor/inspector_view/pending_views.h"
#include "app/editor/open_project.h"
#include "app/inspector/colour/looks.h"
#include "app/inspector/colour/tile_render.h"
#include "app/inspector/colour/view_rules.h"
#include "core/files/project_folder.h"
#include "core/files/suite_names.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using Weak = ui::WeakEntity<Editor>;
using inspector::colour::ColourUi;

ui::Task<void> list_in_background(Weak weak, ui::App& app, std::optional<fs::path> prepare,
                                  project_folder::ProjectFolder folder, std::uint64_t opening) {
  auto job = app.background().spawn([prepare, folder = std::move(folder)] {
    return inspector::colour::colour_tick(prepare, folder, asset_service::process_environment());
  });
  inspector::colour::ColourTick tick = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    OpenProject* open = e.state.open_project();
    // The project may have been closed or another opened while the job ran. A different opening
    // number drops the result before any state is touched, since the flags there belong to other
    // work.
    if (!open || open->opening != opening) return;
    ColourUi& ui = open->colour_ui;
    ui.listing = false;
    // Only a listing that was given a folder to prepare brings back the folder and wheel; a later
    // one must leave the stored values alone.
    if (prepare) {
      ui.tiles_folder = tick.picture_folder;
      ui.wheel_picture = tick.wheel;
    }
    open->inspector.colour.set_looks(std::move(tick.scan));
    cx.notify();
  });
}

ui::Task<void> render_in_background(Weak weak, ui::App& app, MediaItem media, inspector::colour::TileAsk ask,
                                    FrameRate rate, project_folder::ProjectFolder folder, fs::path output,
                                    std::uint64_t opening) {
  // The effects are copied out and ask stays whole in the coroutine frame, because ask.key is
  // still needed to file the result after the await.
  auto job = app.background().spawn([media = std::move(media), effects = ask.effects, rate, folder = std::move(folder),
                                     output] {
    return inspector::colour::render_tile(media, effects, rate.numerator, rate.denominator, folder, nullptr, output);
  });
  Result<void, std::string> rendered = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    OpenProject* open = e.state.open_project();
    if (!open || open->opening != opening) return;
    ColourUi& ui = open->colour_ui;
    ui.rendering = false;
    if (rendered) {
      ui.tiles[ask.key] = output;
    } else {
      log::warn("corvelin_app::colour", fmt::format("colour tile: {}", rendered.error()));
      // The test handed to next_tile treats a failed key like a finished one. Without this entry
      // the same tile could be picked again on the next frame.
      ui.failed_tiles.insert(ask.key);
    }
    cx.notify();
  });
}

}  // namespace

namespace inspector_view {

void colour_tick(Editor& e, const inspector::Panel& panel, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->snapshot || !open->host) return;
  ColourUi& ui = open->colour_ui;
  const auto identity = static_cast<std::uint64_t>(open->timeline.revision);
  const project_folder::ProjectFolder folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url());

  // listed_for is set when a listing starts, not when it ends. If the revision goes from 7 to 8
  // during the listing for 7, the flag holds the next one back, and the first tick afterwards
  // compares 7 with 8 and lists again.
  if (!ui.listing && ui.listed_for != identity) {
    ui.listing = true;
    ui.listed_for = identity;
    std::optional<fs::path> prepare;
    if (!ui.tiles_folder) prepare = colour_view::tiles_folder_of(*open);
    cx.spawn([prepare, folder, opening = open->opening](Weak weak, ui::App& app) {
        return list_in_background(std::move(weak), app, prepare, folder, opening);
      }).detach();
  }

  if (ui.rendering || !ui.tiles_folder) return;
  const std::optional<inspector::colour::TileAsk> ask =
      inspector::colour::next_tile(panel, [&ui](std::string_view key) {
        const std::string k(key);
        return ui.tiles.contains(k) || ui.failed_tiles.contains(k);
      });
  if (!ask) return;
  const MediaItem* media = open->snapshot->media_item(ask->media);
  if (!media) return;
  ui.rendering = true;
  cx.spawn([media = *media, ask = *ask, rate = open->snapshot->settings.frameRate, folder,
            output = *ui.tiles_folder / fmt::format("{}.png", ask->key),
            opening = open->opening](Weak weak, ui::App& app) mutable {
      return render_in_background(std::move(weak), app, std::move(media), std::move(ask), rate, std::move(folder),
                                  std::move(output), opening);
    }).detach();
}

}  // namespace inspector_view

namespace colour_view {

// The process id and opening number keep two running editors, or two openings of one package, in
// separate folders: package demo in process 4210, opening 3, gives demo-4210-3. An empty
// XDG_CACHE_HOME counts as unset.
fs::path tiles_folder_of(const OpenProject& open) {
  const std::optional<std::string_view> xdg = environment_value("XDG_CACHE_HOME");
  const fs::path cache = xdg && !xdg->empty() ? fs::path(*xdg) : suite_names::home() / ".cache";
  return inspector::colour::tiles_folder(cache / "corvelin",
                                         fmt::format("{}-{}-{}", open.package_name, ::getpid(), open.opening));
}

}  // namespace colour_view

}  // namespace corvelin::app::editor
