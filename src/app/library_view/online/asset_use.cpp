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

#include "app/library_tabs/online/online_assets.h"
#include "app/library_tabs/place.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/view_task.h"
#include "app/open_project/open_project.h"
#include "assets/library/asset_library.h"
#include "core/commands/edit_batch.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "ui/core/app.h"

namespace corvelin::app::library_view {

namespace {

namespace online = library_tabs::online;
using Library = std::shared_ptr<AssetLibrary>;

// What the use step hands back: the placement and, for a font, its family.
struct Used {
  AssetPlacement placement;
  std::optional<std::string> family;
};

std::optional<online::ProjectIdentity> online_opening(LibraryHost& host) {
  const editor::OpenProject* open = host.open_project();
  return open ? std::optional(open->opening) : std::nullopt;
}

void say_online(LibraryHost& host, std::string message) {
  if (editor::OpenProject* open = host.open_project())
    open->timeline.say(std::move(message), host.app().dispatcher().now());
}

// The gesture carried out on the project open now, the one the job began in.
void carry_out(LibraryHost& host, const online::Gesture& gesture, const Used& used) {
  const editor::OpenProject* open = host.open_project();
  if (!open || !open->snapshot) return;
  const std::shared_ptr<const Project> project = open->snapshot;
  const std::int64_t revision = open->timeline.revision;
  const std::string& name = used.placement.asset.name;
  if (const auto* place = std::get_if<online::Gesture::Place>(&gesture.value)) {
    auto batch = library_tabs::place::place_asset(used.placement, *place, *project, revision);
    if (!batch) return say_online(host, std::move(batch).error());
    host.apply_edit(std::move(batch).value());
  } else if (std::holds_alternative<online::Gesture::Add>(gesture.value)) {
    say_online(host, fmt::format("{} is in this project.", used.family.value_or(name)));
  } else if (const auto* font = std::get_if<online::Gesture::UseFont>(&gesture.value)) {
    if (!used.family) return say_online(host, fmt::format("{} has no font this build can read.", name));
    auto batch = online::font_step(*project, font->clips, *used.family);
    if (!batch) return say_online(host, std::move(batch).error());
    host.apply_edit(std::move(batch).value());
  }
}

ui::Task<void> asset_job(LibraryReach reach, ui::App& app, Library library, std::string id, std::uint64_t serial) {
  // Named before it is awaited (see builds.cpp).
  auto fetch = app.background().spawn([library, id] { return online::run_download(library, id); });
  Result<Asset, std::string> fetched = co_await std::move(fetch);

  std::optional<std::pair<project_folder::ProjectFolder, std::string>> target;
  (void)reach.update([&](LibraryView& view, LibraryHost& host) {
    if (!fetched) return view.asset_failed(id, serial, fetched.error(), host);
    view.online->search.update(*fetched);
    view.online->thumbnails.forget(id);
    if (view.online->details && view.online->details->tile.asset.id == id) view.online->details->tile.asset = *fetched;
    host.notify();
    // Another opening since the job began: the asset stays in the library and nothing more happens.
    if (!view.online->downloads.downloaded(id, serial, online_opening(host))) return;
    const editor::OpenProject* open = host.open_project();
    if (!open->host || !open->snapshot) {
      view.asset_failed(id, serial, "The project isn't open any more.", host);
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
  (void)reach.update([&](LibraryView& view, LibraryHost& host) {
    if (!used) return view.asset_failed(id, serial, used.error(), host);
    if (std::optional<online::Going> going = view.online->downloads.finished(id, serial, online_opening(host)))
      carry_out(host, going->gesture, *used);
    host.notify();
  });
}

}  // namespace

void LibraryView::begin_asset(const std::string& id, const library_tabs::place::DropSpot& spot, LibraryHost& host) {
  library_tabs::place::DropSpot at = spot;
  if (at.at.flicks < 0) at.at = Time{0};  // dropped left of the start
  begin_asset(id, online::Gesture{at}, host);
}

void LibraryView::begin_asset(const std::string& id, const online::Gesture& gesture, LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;  // asking starts the opening; this request is dropped
  const std::optional<online::ProjectIdentity> opening = online_opening(host);
  if (!opening) return;
  const auto begun = online->downloads.begin(id, *opening, gesture);
  if (!begun.first) return;  // the running job keeps its gesture
  const std::uint64_t serial = begun.second;
  host.notify();
  spawn(host, [library, id, serial](LibraryReach reach, ui::App& app) {
    return asset_job(std::move(reach), app, library, id, serial);
  });
}

void LibraryView::asset_failed(const std::string& id, std::uint64_t serial, const std::string& message,
                               LibraryHost& host) {
  online->downloads.fail(id, serial, message);
  say_online(host, message);
  host.notify();
}

}  // namespace corvelin::app::library_view
