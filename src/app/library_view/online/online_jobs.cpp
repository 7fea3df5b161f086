// The Online tab's background jobs: the shared asset library (opened once per editor, a failure kept and
// never retried), the scan of its shared library folder (when it opens and when the person moves the
// folder), the catalogue search (parked until the library opens), the provider searches sent a little after
// the last change, the thumbnails of the tiles painted in view, and the credits copy. Every answer is
// tagged with what it was asked for, so one that comes back late changes nothing.

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QGuiApplication>

#include "api/media_jobs/auphonic_jobs.h"
#include "api/ops/assets/asset_service.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/library_tabs/online/asset_words.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_view/online/online_view.h"
#include "assets/files/platform/media_probe.h"
#include "assets/library/asset_library.h"
#include "assets/library/project_credits.h"
#include "assets/shared_library.h"
#include "core/files/project_folder.h"
#include "core/text/controls_escaped.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/text_input/clipboard.h"

namespace corvelin::app::editor {

namespace {

namespace online = library_tabs::online;
using Cx = ui::Context<Editor>;
using Library = std::shared_ptr<AssetLibrary>;

// The provider poll waits past the typing pause, so it comes after the due time of the change that sent it.
constexpr std::chrono::milliseconds kPollAfter{410};

Result<Library, std::string> open_standard() {
  auto opened = AssetService::standard_library(asset_service::process_environment());
  if (!opened) return unexpected(opened.error().message);
  return std::move(opened).value();
}

ui::Task<void> open_library(ui::WeakEntity<Editor> weak, ui::App& app, library_view::AssetLibraryOpening open) {
  // Named before it is awaited (see builds.cpp).
  auto work = [open = std::move(open)]() { return open ? open() : open_standard(); };
  auto job = app.background().spawn(std::move(work));
  Result<Library, std::string> opened = co_await std::move(job);
  (void)weak.update([&](Editor& e, Cx& cx) {
    library_view::OnlineLibrarySlot& slot = e.library_view.online_library_slot;
    slot.opening = false;
    if (opened && *opened) {
      slot.library = std::move(opened).value();
      auphonic_jobs::set_key_store(slot.library->environment().secrets);
    } else {
      slot.failure = opened ? std::string("The asset library couldn't be opened.") : std::move(opened).error();
      e.library_view.online->pending_catalogue.reset();  // it can never run
      std::fprintf(stderr, "corvelin-app: online: the asset library didn't open: %s\n", slot.failure->c_str());
    }
    if (slot.library) {
      if (std::optional<online::CatalogueRequest> parked =
              std::exchange(e.library_view.online->pending_catalogue, std::nullopt))
        e.run_catalogue(*parked, cx);
      e.online_poll(cx);
      e.online_shared_scan(cx);
    }
    cx.notify();
  });
}

ui::Task<void> poll_later(ui::WeakEntity<Editor> weak, ui::App& app) {
  co_await app.background().timer(ui::Delay::from_milliseconds(kPollAfter.count()));
  (void)weak.update([](Editor& e, Cx& cx) { e.online_poll(cx); });
}

std::shared_ptr<ui::Clipboard>& credits_clipboard_slot() {
  static std::shared_ptr<ui::Clipboard> slot;
  return slot;
}

}  // namespace

std::shared_ptr<AssetLibrary> Editor::online_library(Cx& cx) {
  library_view::OnlineLibrarySlot& slot = library_view.online_library_slot;
  if (slot.library) return slot.library;
  if (slot.opening || slot.failure) return nullptr;
  slot.opening = true;
  cx.spawn([open = slot.open](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return open_library(std::move(weak), app, std::move(open));
    }).detach();
  return nullptr;
}

void Editor::run_catalogue(const online::CatalogueRequest& request, Cx& cx) {
  Library library = online_library(cx);
  if (!library) {
    // Only the latest search matters once the library opens.
    if (!library_view.online_library_slot.failure) library_view.online->pending_catalogue = request;
    return;
  }
  library_online_view::run_step(
      cx, [library, request] { return online::run_catalogue(library, request); },
      [generation = request.generation](Editor& e, Result<std::vector<online::Tile>, std::string> answer, Cx& c) {
        if (e.library_view.online->search.finish_catalogue(generation, std::move(answer))) c.notify();
      });
}

void Editor::online_shared_scan(Cx& cx) {
  library_view::OnlineLibrarySlot& slot = library_view.online_library_slot;
  if (!slot.library) return;  // the library scans once it has opened
  if (slot.scanning) {
    slot.scan_again = true;
    return;
  }
  slot.scanning = true;
  library_online_view::run_step(
      cx, [library = slot.library] { return library->rescan_shared_library(); },
      [folder = slot.library->shared_library()](Editor& e, Result<std::optional<ImportScanReport>, AssetError> scanned,
                                                Cx& c) {
        library_view::OnlineLibrarySlot& done = e.library_view.online_library_slot;
        done.scanning = false;
        const std::string where = project_folder::path_string(folder);
        // A scan that changed nothing (every open of an unchanged folder) says nothing and leaves the tiles.
        bool changed = false;
        if (!scanned) {
          std::fprintf(stderr, "corvelin-app: online: the shared library at %s couldn't be scanned: %s\n",
                       where.c_str(), scanned.error().to_string().c_str());
        } else if (const std::optional<ImportScanReport>& report = *scanned;
                   report && report->added + report->updated + report->removed > 0) {
          changed = true;
          std::fprintf(stderr, "corvelin-app: online: the shared library at %s: %lld new, %lld changed, %lld gone\n",
                       where.c_str(), static_cast<long long>(report->added), static_cast<long long>(report->updated),
                       static_cast<long long>(report->removed));
        }
        if (scanned && *scanned && !(*scanned)->too_large.empty()) {
          const ImportScanReport& report = **scanned;
          std::fprintf(stderr,
                       "corvelin-app: online: the shared library at %s: %zu picture(s) larger than %llu MB left out "
                       "(first: %s)\n",
                       where.c_str(), report.too_large.size(),
                       static_cast<unsigned long long>(media_probe::platform::kLargestProbedPicture >> 20),
                       controls_escaped(report.too_large.front()).c_str());
        }
        if (std::exchange(done.scan_again, false)) e.online_shared_scan(c);
        if (!changed) return;
        if (std::optional<online::CatalogueRequest> shown = e.library_view.online->search.catalogue_again())
          e.run_catalogue(*shown, c);
      });
}

void Editor::shared_library_moved(Cx& cx) {
  // A library not open yet finds the folder the settings now name when it opens.
  if (!library_view.online_library_slot.library) return;
  library_view.online_library_slot.library->move_shared_library(SharedLibrary::locate_here().root());
  online_shared_scan(cx);
}

void Editor::online_sync(Cx& cx) {
  cx.spawn([](ui::WeakEntity<Editor> weak, ui::App& app) { return poll_later(std::move(weak), app); }).detach();
}

void Editor::online_poll(Cx& cx) {
  const auto now = cx.app().dispatcher().now();
  const std::optional<Instant>& due = library_view.online->search.due;
  if (!due || *due > now) return;
  Library library = online_library(cx);
  if (!library) return;  // the library job polls again once it has opened
  for (online::ProviderRequest& request : library_view.online->search.due_requests(now)) {
    library_online_view::run_step(
        cx, [library, request] { return online::run_provider(library, request); },
        [generation = request.generation, provider = request.provider](Editor& e, online::ProviderResult result,
                                                                       Cx& c) {
          if (e.library_view.online->search.finish_provider(generation, provider, std::move(result.name),
                                                            std::move(result.answer)))
            c.notify();
        });
  }
  cx.notify();
}

void Editor::online_thumbnails(Cx& cx) {
  if (library_view.online->seen->empty()) return;
  const std::set<std::string> seen = std::exchange(*library_view.online->seen, {});
  const Library library = library_view.online_library_slot.library;
  if (!library) return;
  for (const std::string& id : seen) {
    const online::Tile* tile = online::find_result(library_view.online->search, id);
    if (!tile || !library_view.online->thumbnails.begin(id)) continue;
    library_online_view::run_step(
        cx, [library, asset = tile->asset] { return online::run_thumbnail(library, asset); },
        [id](Editor& e, Result<std::filesystem::path, std::string> answer, Cx& c) {
          e.library_view.online->thumbnails.finish(id, answer);
          c.notify();
        });
  }
}

void Editor::copy_credits(Cx& cx) {
  Library library = online_library(cx);
  const OpenProject* open = state.open_project();
  if (!library || !open || !open->snapshot || !open->host) return;
  const std::shared_ptr<const Project> project = open->snapshot;
  const auto folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url());
  library_online_view::run_step(
      cx,
      [library, project, folder]() -> Result<online::CreditsCopy, std::string> {
        auto credits = library->credits(*project, &folder);
        if (!credits) return unexpected(credits.error().to_string());
        return online::credits_copy(*credits);
      },
      [](Editor& e, Result<online::CreditsCopy, std::string> answer, Cx& c) {
        if (!answer) {
          e.library_view.online->credits_note = std::move(answer).error();
        } else {
          if (answer->text) {
            if (ui::Clipboard* clipboard = library_online_view::credits_clipboard()) {
              clipboard->set_text(*answer->text);
            } else {
              std::fprintf(stderr, "corvelin-app: online: no clipboard here, so the credits weren't copied\n");
            }
          }
          e.library_view.online->credits_note = std::move(answer->message);
        }
        std::fprintf(stderr, "corvelin-app: online: credits: %s\n", e.library_view.online->credits_note->c_str());
        c.notify();
      });
}

}  // namespace corvelin::app::editor

namespace corvelin::app::library_online_view {

void set_credits_clipboard(std::shared_ptr<ui::Clipboard> clipboard) {
  editor::credits_clipboard_slot() = std::move(clipboard);
}

ui::Clipboard* credits_clipboard() {
  std::shared_ptr<ui::Clipboard>& slot = editor::credits_clipboard_slot();
  // The desktop's clipboard needs the application's display connection.
  if (!slot && QGuiApplication::instance() != nullptr) slot = ui::make_system_clipboard();
  return slot.get();
}

}  // namespace corvelin::app::library_online_view
