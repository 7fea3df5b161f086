// The Library's imports. The engine's intake copies and probes on the background executor; its answer
// lands only while the project it was started for is still the open one.

#include "app/library_view/import.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/kits/kit_export.h"
#include "api/ops/media_intake_ops.h"
#include "api/service/call_context.h"
#include "app/controls/ask_paths.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/view_task.h"
#include "app/open_project/open_project.h"
#include "core/files/project_folder.h"
#include "ui/core/app.h"
#include "ui/desktop/path_prompt.h"

namespace corvelin::app::library_view {

// Sorts paths into kits and media, passes the kits to the host and sends the media to the engine
// as one request. The file prompt's answer joins import_files, which posts a notice at once and
// then spawns a coroutine. That coroutine waits for the engine off the main path, and comes back
// through the library's reach to replace the notice with the result or the refusal.
ImportSplit split_imports(const std::vector<std::filesystem::path>& paths) {
  ImportSplit split;
  for (const std::filesystem::path& path : paths) {
    (kits::is_kit_file(path) ? split.kits : split.media).push_back(path);
  }
  return split;
}

ImportMediaRequest import_request(const std::vector<std::filesystem::path>& media) {
  ImportMediaRequest request;
  request.files.reserve(media.size());
  // All files travel in one request in the order given, so one refused file can refuse the lot.
  for (const std::filesystem::path& path : media) request.files.push_back(project_folder::path_string(path));
  request.label = "Import Media";
  request.author = "user";
  return request;
}

namespace {

namespace fs = std::filesystem;
using editor::OpenProject;

// Everything is taken by value, because a coroutine outlives its caller's arguments once it is
// suspended.
ui::Task<void> media_import_in_background(LibraryReach reach, ui::App& app, std::shared_ptr<EngineService> service,
                                          ImportMediaRequest request, std::uint64_t opening) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn([service = std::move(service), request = std::move(request)] {
    return media_intake_ops::import_media(*service, request, CallContext::create("user"));
  });
  Result<ImportMediaResult, ServiceError> result = co_await std::move(job);
  (void)reach.update([&](LibraryView&, LibraryHost& host) {
    OpenProject* open = host.open_project();
    // The number was noted before the wait; a different one means the project was switched while
    // the engine worked.
    if (!open || open->opening != opening) return;  // another project's business now
    const std::string said =
        result ? fmt::format("Imported {} files.", result->files.size()) : std::move(result).error().message;
    open->timeline.say(said, host.app().dispatcher().now());
    host.follow_twin();
    host.notify();
  });
}

}  // namespace

void LibraryView::library_import_choose(LibraryHost& host) {
  controls::ask_paths(
      host, host.path_prompt(), host.main_window(),
      ui::PathPromptOptions{.files = true, .directories = false, .multiple = true, .prompt = "Import"},
      [](LibraryView& v, std::vector<fs::path> paths, LibraryHost& h) { v.import_files(std::move(paths), h); });
}

void LibraryView::import_files(std::vector<fs::path> paths, LibraryHost& host) {
  ImportSplit split = split_imports(paths);
  // Kits go out before the project is looked at, so they are imported even with none open.
  if (!split.kits.empty()) host.import_kits(std::move(split.kits));
  OpenProject* open = host.open_project();
  // Media without an open project and its host is dropped with no notice, as there is no timeline
  // to say it on.
  if (split.media.empty() || !open || !open->host) return;
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  open->timeline.say(fmt::format("Importing {} files\u2026", split.media.size()), host.app().dispatcher().now());
  // The opening number is copied now, since the open project may be another by the time the answer
  // comes.
  spawn(host, [service = std::move(service), request = import_request(split.media), opening = open->opening](
                  LibraryReach reach, ui::App& app) mutable {
    return media_import_in_background(std::move(reach), app, std::move(service), std::move(request), opening);
  });
  host.notify();
}

}  // namespace corvelin::app::library_view
