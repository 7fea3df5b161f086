// Putting an online asset to use: one job per asset fetches it into the shared library, adds it to the open
// project, and then places it, inserts it, says it is there or sets it as the font of the chosen titles, as
// one edit. Each step checks the job's number and the opening it began in, so a stale job never places
// anything and never disturbs a newer one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_tabs/place.h"
#include "assets/library/asset_library.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

namespace {

namespace online = library_tabs::online;
using Cx = ui::Context<Editor>;
using Library = std::shared_ptr<AssetLibrary>;

// What the use step hands back: the placement and, for a font, its family.
struct Used {
  AssetPlacement placement;
  std::optional<std::string> family;
};

std::optional<online::ProjectIdentity> online_opening(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  return open ? std::optional(open->opening) : std::nullopt;
}

void say_online(Editor& e, std::string message, Cx& cx) {
  if (OpenProject* open = e.state.open_project()) open->timeline.say(std::move(message), cx.app().dispatcher().now());
}

// The gesture carried out on the project open now, the one the job began in.
void carry_out(Editor& e, const online::Gesture& gesture, const Used& used, Cx& cx) {
  const OpenProject* open = e.state.open_project();
  if (!open || !open->snapshot) return;
  const std::shared_ptr<const Project> project = open->snapshot;
  const std::int64_t revision = open->timeline.revision;
  const std::string& name = used.placement.asset.name;
  if (const auto* place = std::get_if<online::Gesture::Place>(&gesture.value)) {
    auto batch = library_tabs::place::place_asset(used.placement, *place, *project, revision);
    if (!batch) return say_online(e, std::move(batch).error(), cx);
    e.apply_edit(std::move(batch).value(), cx);
  } else if (std::holds_alternative<online::Gesture::Add>(gesture.value)) {
    say_online(e, fmt::format("{} is in this project.", used.family.value_or(name)), cx);
  } else if (const auto* font = std::get_if<online::Gesture::UseFont>(&gesture.value)) {
    if (!used.family) return say_online(e, fmt::format("{} has no font this build can read.", name), cx);
    auto batch = online::font_step(*project, font->clips, *used.family);
    if (!batch) return say_online(e, std::move(batch).error(), cx);
    e.apply_edit(std::move(batch).value(), cx);
  }
}

ui::Task<void> asset_job(ui::WeakEntity<Editor> weak, ui::App& app, Library library, std::string id,
                         std::uint64_t serial) {
  // Named before it is awaited (see builds.cpp).
  auto fetch = app.background().spawn([library, id] { return online::run_download(library, id); });
  Result<Asset, std::string> fetched = co_await std::move(fetch);

  std::optional<std::pair<project_folder::ProjectFolder, std::string>> target;
  (void)weak.update([&](Editor& e, Cx& cx) {
    if (!fetched) return e.asset_failed(id, serial, fetched.error(), cx);
    e.library_view.online->search.update(*fetched);
    e.library_view.online->thumbnails.forget(id);
    if (e.library_view.online->details && e.library_view.online->details->tile.asset.id == id)
      e.library_view.online->details->tile.asset = *fetched;
    cx.notify();
    // Another opening since the job began: the asset stays in the library and nothing more happens.
    if (!e.library_view.online->downloads.downloaded(id, serial, online_opening(e))) return;
    const OpenProject* open = e.state.open_project();
    if (!open->host || !open->snapshot) {
      e.asset_failed(id, serial, "The project isn't open any more.", cx);
      return;
    }
    target.emplace(project_folder::ProjectFolder::from_project_file(open->host->twin_url()), open->snapshot->id);
  });
  if (!target) co_return;

  auto use = app.background().spawn([library, id, target = *target]() -> Result<Used, std::string> {
    auto placed = online::run_use(library, id, target.first, target.second);
    if (!placed) return unexpected(std::move(placed).error());
    std::optional<std::string> family = online::font_family(*library, placed->asset);
    return Used{std::move(placed).value(), std::move(family)};
  });
  Result<Used, std::string> used = co_await std::move(use);
  (void)weak.update([&](Editor& e, Cx& cx) {
    if (!used) return e.asset_failed(id, serial, used.error(), cx);
    if (std::optional<online::Going> going = e.library_view.online->downloads.finished(id, serial, online_opening(e)))
      carry_out(e, going->gesture, *used, cx);
    cx.notify();
  });
}

}  // namespace

void Editor::begin_asset(const std::string& id, const library_tabs::place::DropSpot& spot, Cx& cx) {
  library_tabs::place::DropSpot at = spot;
  if (at.at.flicks < 0) at.at = Time{0};  // dropped left of the start
  begin_asset(id, online::Gesture{at}, cx);
}

void Editor::begin_asset(const std::string& id, const online::Gesture& gesture, Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;  // asking starts the opening; this request is dropped
  const std::optional<online::ProjectIdentity> opening = online_opening(*this);
  if (!opening) return;
  const auto begun = library_view.online->downloads.begin(id, *opening, gesture);
  if (!begun.first) return;  // the running job keeps its gesture
  const std::uint64_t serial = begun.second;
  cx.notify();
  cx.spawn([library, id, serial](ui::WeakEntity<Editor> weak, ui::App& app) {
      return asset_job(std::move(weak), app, library, id, serial);
    }).detach();
}

void Editor::asset_failed(const std::string& id, std::uint64_t serial, const std::string& message, Cx& cx) {
  library_view.online->downloads.fail(id, serial, message);
  say_online(*this, message, cx);
  cx.notify();
}

}  // namespace corvelin::app::editor
