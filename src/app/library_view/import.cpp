// The Library's imports. The engine's intake copies and probes on the background executor; its answer
// comes back to the editor only while the project it was started for is still the open one.

#include "app/library_view/import.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/kits/kit_export.h"
#include "api/ops/media_intake_ops.h"
#include "api/service/call_context.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/kit_editor_host.h"
#include "app/editor/open_project.h"
#include "app/editor/path_prompt_of.h"
#include "core/files/project_folder.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/desktop/path_prompt.h"

namespace corvelin::app::library_view {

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
  for (const std::filesystem::path& path : media) request.files.push_back(project_folder::path_string(path));
  request.label = "Import Media";
  request.author = "user";
  return request;
}

}  // namespace corvelin::app::library_view

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using Weak = ui::WeakEntity<Editor>;

ui::Task<void> media_import_in_background(Weak weak, ui::App& app, std::shared_ptr<EngineService> service,
                                          ImportMediaRequest request, std::uint64_t opening) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn([service = std::move(service), request = std::move(request)] {
    return media_intake_ops::import_media(*service, request, CallContext::create("user"));
  });
  Result<ImportMediaResult, ServiceError> result = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    OpenProject* open = e.state.open_project();
    if (!open || open->opening != opening) return;  // another project's business now
    const std::string said =
        result ? fmt::format("Imported {} files.", result->files.size()) : std::move(result).error().message;
    open->timeline.say(said, cx.app().dispatcher().now());
    e.follow_twin(cx);
    cx.notify();
  });
}

}  // namespace

void Editor::library_import_choose(ui::Context<Editor>& cx) {
  cx.spawn([prompt = path_prompt(*this, cx.app()), window = this->window](Weak weak, ui::App&) {
      return [](std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window, Weak weak) -> ui::Task<void> {
        const ui::PathPromptOptions options{.files = true, .directories = false, .multiple = true, .prompt = "Import"};
        auto answer = co_await prompt->prompt_for_paths(window.get(), options);
        if (!answer || !*answer || (*answer)->empty()) co_return;
        std::vector<fs::path> paths = std::move(**answer);
        (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { ed.import_files(std::move(paths), c); });
      }(prompt, window, std::move(weak));
    }).detach();
}

void Editor::import_files(std::vector<fs::path> paths, ui::Context<Editor>& cx) {
  library_view::ImportSplit split = library_view::split_imports(paths);
  if (!split.kits.empty()) {
    KitEditorHostOf kit_host(*this, cx);
    kit_editor.brands_import(std::move(split.kits), kit_host);
  }
  OpenProject* open = state.open_project();
  if (split.media.empty() || !open || !open->host) return;
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  open->timeline.say(fmt::format("Importing {} files\u2026", split.media.size()), cx.app().dispatcher().now());
  cx.spawn([service = std::move(service), request = library_view::import_request(split.media), opening = open->opening](
               Weak weak, ui::App& app) mutable {
      return media_import_in_background(std::move(weak), app, std::move(service), std::move(request), opening);
    }).detach();
  cx.notify();
}

}  // namespace corvelin::app::editor
