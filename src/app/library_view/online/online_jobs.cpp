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
#include "app/library_tabs/online/asset_words.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/online/online_shared.h"
#include "app/library_view/view_task.h"
#include "app/open_project/open_project.h"
#include "assets/files/platform/media_probe.h"
#include "assets/library/asset_library.h"
#include "assets/library/project_credits.h"
#include "assets/shared_library.h"
#include "core/files/project_folder.h"
#include "core/text/controls_escaped.h"
#include "ui/core/app.h"
#include "ui/text_input/clipboard.h"

namespace corvelin::app::library_view {

namespace {

namespace online = library_tabs::online;
using Library = std::shared_ptr<AssetLibrary>;

// The provider poll waits past the typing pause, so it comes after the due time of the change that sent it.
constexpr std::chrono::milliseconds kPollAfter{410};

// Keeps just the message of a failed open, so the caller gets the same kind of result from here as
// from a replacement opener.
Result<Library, std::string> open_standard() {
  auto opened = AssetService::standard_library(asset_service::process_environment());
  if (!opened) return unexpected(opened.error().message);
  return std::move(opened).value();
}

// Opens the library on the background executor, then files the outcome in the view's slot. If the
// editor is gone by then, `reach.update` doesn't run the callback and the opened library is
// dropped with the coroutine.
ui::Task<void> open_library(LibraryReach reach, ui::App& app, AssetLibraryOpening open) {
  // Named before it is awaited (see builds.cpp).
  auto work = [open = std::move(open)]() { return open ? open() : open_standard(); };
  auto job = app.background().spawn(std::move(work));
  Result<Library, std::string> opened = co_await std::move(job);
  (void)reach.update([&](LibraryView& view, LibraryHost& host) {
    // `opening` is cleared on both outcomes. From here on, either `library` or `failure` is set,
    // and that is what `online_library` reads to decide whether to start a job.
    OnlineLibrarySlot& slot = view.online_library_slot;
    slot.opening = false;
    // Success needs both a result and a pointer in it. An opener that answers with a null pointer
    // counts as a failure and gets the fixed message below, since it carries no error of its own.
    if (opened && *opened) {
      slot.library = std::move(opened).value();
      auphonic_jobs::set_key_store(slot.library->environment().secrets);
    } else {
      slot.failure = opened ? std::string("The asset library couldn't be opened.") : std::move(opened).error();
      view.online->pending_catalogue.reset();  // it can never run
      std::fprintf(stderr, "corvelin-app: online: the asset library didn't open: %s\n", slot.failure->c_str());
    }
    // The slot is filled before these calls, because each of them looks the library up there. Run
    // earlier, `run_catalogue` would park the request again and the scan would return at once.
    if (slot.library) {
      // The exchange empties the parking place before the search runs, so one parked request is
      // run once.
      if (std::optional<online::CatalogueRequest> parked = std::exchange(view.online->pending_catalogue, std::nullopt))
        view.run_catalogue(*parked, host);
      // Catches up on provider searches whose due time passed while the library was opening:
      // `online_poll` returned early then and left the due time in place.
      view.online_poll(host);
      view.online_shared_scan(host);
    }
    host.notify();
  });
}

// Sleeps on the executor's timer and polls once. Nothing cancels an earlier sleep: with changes at
// 0 and 200 ms the polls come at 410 and 610 ms, and the first finds the due time moved on and
// does nothing.
ui::Task<void> poll_later(LibraryReach reach, ui::App& app) {
  co_await app.background().timer(ui::Delay::from_milliseconds(kPollAfter.count()));
  (void)reach.update([](LibraryView& view, LibraryHost& host) { view.online_poll(host); });
}

// One slot for the whole process, made on first use, so a clipboard set here is seen by every
// editor in it until another is set.
std::shared_ptr<ui::Clipboard>& credits_clipboard_slot() {
  static std::shared_ptr<ui::Clipboard> slot;
  return slot;
}

}  // namespace

// Returns the library when it is open. Otherwise it returns null, starting the open job on the
// first call and doing nothing more while that job runs or after it failed, so callers must cope
// with null.
std::shared_ptr<AssetLibrary> LibraryView::online_library(LibraryHost& host) {
  OnlineLibrarySlot& slot = online_library_slot;
  if (slot.library) return slot.library;
  if (slot.opening || slot.failure) return nullptr;
  slot.opening = true;
  // The opener is copied out of the slot and the flag above is already set, so a second call made
  // before the job ends starts no second one.
  spawn(host, [open = slot.open](LibraryReach reach, ui::App& app) mutable {
    return open_library(std::move(reach), app, std::move(open));
  });
  return nullptr;
}

// Asks for the library first, which also starts opening it, and parks the request when there is
// none yet. After a failed open nothing is parked, as no later step would run it.
void LibraryView::run_catalogue(const online::CatalogueRequest& request, LibraryHost& host) {
  Library library = online_library(host);
  if (!library) {
    // Only the latest search matters once the library opens.
    if (!online_library_slot.failure) online->pending_catalogue = request;
    return;
  }
  // The request is captured by value: callers pass references to locals that end before the
  // background work does. The generation goes along so that `finish_catalogue` can tell an
  // outdated answer, and a redraw follows only when it reports true.
  library_online_view::run_step(
      host, [library, request] { return online::run_catalogue(library, request); },
      [generation = request.generation](LibraryView& view, Result<std::vector<online::Tile>, std::string> answer,
                                        LibraryHost& h) {
        if (view.online->search.finish_catalogue(generation, std::move(answer))) h.notify();
      });
}

// Runs one scan at a time. Requests that arrive during a scan only set a flag, so three of them
// lead to one further scan rather than three.
void LibraryView::online_shared_scan(LibraryHost& host) {
  OnlineLibrarySlot& slot = online_library_slot;
  if (!slot.library) return;  // the library scans once it has opened
  if (slot.scanning) {
    slot.scan_again = true;
    return;
  }
  slot.scanning = true;
  // The folder is noted when the scan is requested, so the log lines below name that one even if
  // the library has been pointed elsewhere by the time the answer lands.
  library_online_view::run_step(
      host, [library = slot.library] { return library->rescan_shared_library(); },
      [folder = slot.library->shared_library()](
          LibraryView& view, Result<std::optional<ImportScanReport>, AssetError> scanned, LibraryHost& h) {
        OnlineLibrarySlot& done = view.online_library_slot;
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
        // Checked apart from the counts above, so pictures left out for their size are logged even
        // when nothing was added, updated or removed. The shift by 20 bits turns bytes into units
        // of 1,048,576.
        if (scanned && *scanned && !(*scanned)->too_large.empty()) {
          const ImportScanReport& report = **scanned;
          std::fprintf(stderr,
                       "corvelin-app: online: the shared library at %s: %zu picture(s) larger than %llu MB left out "
                       "(first: %s)\n",
                       where.c_str(), report.too_large.size(),
                       static_cast<unsigned long long>(media_probe::platform::kLargestProbedPicture >> 20),
                       controls_escaped(report.too_large.front()).c_str());
        }
        // Comes before the early return, so a requested repeat runs even if this scan failed or
        // changed nothing. It relies on `scanning` having been cleared above; otherwise the call
        // would only set the flag again.
        if (std::exchange(done.scan_again, false)) view.online_shared_scan(h);
        if (!changed) return;
        // The tiles on show came from the catalogue as it was before the scan, so the search is
        // run again when there is one to repeat.
        if (std::optional<online::CatalogueRequest> shown = view.online->search.catalogue_again())
          view.run_catalogue(*shown, h);
      });
}

void LibraryView::shared_library_moved(LibraryHost& host) {
  // A library not open yet finds the folder the settings now name when it opens.
  if (!online_library_slot.library) return;
  // The folder is moved before the scan is asked for. If an older scan is still running, the
  // request is kept in `scan_again` and the repeat reads the new folder.
  online_library_slot.library->move_shared_library(SharedLibrary::locate_here().root());
  online_shared_scan(host);
}

// Schedules one delayed poll per call. The decision whether anything is sent is left to
// `online_poll`, so extra calls cost a timer and no extra search.
void LibraryView::online_sync(LibraryHost& host) {
  spawn(host, [](LibraryReach reach, ui::App& app) { return poll_later(std::move(reach), app); });
}

// Sends the provider searches that are due, one background step per provider. The time comes from
// the app's dispatcher, which lets a test drive it with a virtual clock.
void LibraryView::online_poll(LibraryHost& host) {
  const auto now = host.app().dispatcher().now();
  // A due time equal to now counts as reached; only a later one, or none at all, ends the poll.
  const std::optional<Instant>& due = online->search.due;
  if (!due || *due > now) return;
  Library library = online_library(host);
  if (!library) return;  // the library job polls again once it has opened
  for (online::ProviderRequest& request : online->search.due_requests(now)) {
    // Each answer carries its generation and provider, so answers can land in any order and are
    // matched to the search that asked for them.
    library_online_view::run_step(
        host, [library, request] { return online::run_provider(library, request); },
        [generation = request.generation, provider = request.provider](LibraryView& view, online::ProviderResult result,
                                                                       LibraryHost& h) {
          if (view.online->search.finish_provider(generation, provider, std::move(result.name),
                                                  std::move(result.answer)))
            h.notify();
        });
  }
  // Redraws once the requests are on their way, without waiting for the first answer.
  host.notify();
}

// Fetches pictures for the tiles noted as seen. It reads the slot directly instead of calling
// `online_library`, so painting tiles doesn't start opening the library.
void LibraryView::online_thumbnails(LibraryHost& host) {
  if (online->seen->empty()) return;
  // Taken and emptied in one go, before the library is checked, so ids don't pile up while there
  // is none.
  const std::set<std::string> seen = std::exchange(*online->seen, {});
  const Library library = online_library_slot.library;
  if (!library) return;
  for (const std::string& id : seen) {
    const online::Tile* tile = online::find_result(online->search, id);
    // The tile is looked up first because the results may have changed since it was painted.
    // `begin` must come last: once it has accepted an id, a fetch has to follow so that `finish`
    // is reached.
    if (!tile || !online->thumbnails.begin(id)) continue;
    // The asset is copied, as `tile` points into the search results, which a new answer may
    // replace while the fetch runs.
    library_online_view::run_step(
        host, [library, asset = tile->asset] { return online::run_thumbnail(library, asset); },
        [id](LibraryView& view, Result<std::filesystem::path, std::string> answer, LibraryHost& h) {
          view.online->thumbnails.finish(id, answer);
          h.notify();
        });
  }
}

// Builds the credits text in the background and puts it on the clipboard from the main thread. It
// needs an open library and an open project with a snapshot and a host; if one is missing it
// returns and the note stays as it was.
void LibraryView::copy_credits(LibraryHost& host) {
  Library library = online_library(host);
  const editor::OpenProject* open = host.open_project();
  if (!library || !open || !open->snapshot || !open->host) return;
  // Holding the snapshot keeps the project as it was at the click, so edits made while the credits
  // are gathered don't mix in.
  const std::shared_ptr<const Project> project = open->snapshot;
  const auto folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url());
  library_online_view::run_step(
      host,
      [library, project, folder]() -> Result<online::CreditsCopy, std::string> {
        auto credits = library->credits(*project, &folder);
        if (!credits) return unexpected(credits.error().to_string());
        return online::credits_copy(*credits);
      },
      [](LibraryView& view, Result<online::CreditsCopy, std::string> answer, LibraryHost& h) {
        if (!answer) {
          view.online->credits_note = std::move(answer).error();
        } else {
          // There may be a message without a text, as when the project needs no credit; the
          // clipboard then keeps what it had.
          if (answer->text) {
            if (ui::Clipboard* clipboard = library_online_view::credits_clipboard()) {
              clipboard->set_text(*answer->text);
            } else {
              std::fprintf(stderr, "corvelin-app: online: no clipboard here, so the credits weren't copied\n");
            }
          }
          view.online->credits_note = std::move(answer->message);
        }
        // Both branches above have set the note, so it can be read here without a check.
        std::fprintf(stderr, "corvelin-app: online: credits: %s\n", view.online->credits_note->c_str());
        h.notify();
      });
}

}  // namespace corvelin::app::library_view

namespace corvelin::app::library_online_view {

// Passing null empties the slot, and the next request goes back to the desktop's clipboard if
// there is a Qt application.
void set_credits_clipboard(std::shared_ptr<ui::Clipboard> clipboard) {
  library_view::credits_clipboard_slot() = std::move(clipboard);
}

// Makes the desktop's clipboard on first need and keeps it. With no Qt application it returns null
// and tries again on the next call. The slot keeps ownership, so the pointer shouldn't be held
// past a call to `set_credits_clipboard`.
ui::Clipboard* credits_clipboard() {
  std::shared_ptr<ui::Clipboard>& slot = library_view::credits_clipboard_slot();
  // The desktop's clipboard needs the application's display connection.
  if (!slot && QGuiApplication::instance() != nullptr) slot = ui::make_system_clipboard();
  return slot.get();
}

}  // namespace corvelin::app::library_online_view
