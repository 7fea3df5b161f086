/*
 * Runs the two waits of a look import as detached coroutines: one for the file prompt, one for the
 * background job. Both hold the editor weakly and come back to it through weak.update, where they
 * look the project up again, since it may have closed or changed during the wait. The project's
 * importing flag is set before the job starts and cleared when its answer arrives, and the opening
 * number ties that answer to the project that asked.
 */
#include "app/editor/inspector_view/colour_import.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/service/engine_service.h"
#include "app/editor/open_project.h"
#include "app/editor/path_prompt_of.h"
#include "app/inspector/colour/tile_render.h"
#include "app/inspector/field_input.h"
#include "app/inspector/grade_control.h"
#include "core/result.h"
#include "ui/core/app.h"
#include "ui/desktop/path_prompt.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::colour_view {
namespace {

using Weak = ui::WeakEntity<Editor>;

// Takes its arguments by value: the coroutine outlives the call that started it, so references to
// the caller's targets could dangle across the await.
ui::Task<void> choose_in_background(std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window, Weak weak,
                                    inspector::Targets targets) {
  const ui::PathPromptOptions options{.files = true, .directories = false, .multiple = false, .prompt = "Use LUT"};
  auto answer = co_await prompt->prompt_for_paths(window.get(), options);
  // A failed prompt, a dismissed one and an empty list all end here without a message.
  if (!answer || !*answer || (*answer)->empty()) co_return;
  const std::filesystem::path chosen = (**answer).front();
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    OpenProject* open = e.state.open_project();
    // One import at a time: a file chosen while one runs is dropped.
    if (!open || open->colour_ui.importing) return;
    colour_import(e, chosen, targets, cx);
  });
}

ui::Task<void> import_in_background(Weak weak, ui::App& app, std::shared_ptr<EngineService> service,
                                    std::filesystem::path file, inspector::Targets targets, std::uint64_t opening) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn([service = std::move(service), file = std::move(file)] {
    // A missing service becomes an ordinary import error, so it reaches the user by the same
    // message path as a bad file.
    if (!service) return Result<std::string, std::string>(unexpected(std::string("Nothing came in.")));
    return inspector::colour::colour_import(file, *service);
  });
  Result<std::string, std::string> imported = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    OpenProject* open = e.state.open_project();
    // Leaves before touching any state: the importing flag of the project now open may belong to
    // an import of its own.
    if (!open || open->opening != opening) return;  // another project's business now
    // Cleared before the outcome is looked at, so a failed import does not block the next one.
    open->colour_ui.importing = false;
    open->colour_ui.listed_for.reset();
    if (imported) {
      // The look goes to the targets given when the import began, whatever is selected by now.
      e.inspector_commit(inspector::Field::grade({inspector::colour::Grade::Look{}}), targets,
                         inspector::FieldInput::text(*imported), cx);
    } else {
      open->timeline.say(imported.error(), cx.app().dispatcher().now());
    }
    cx.notify();
  });
}

}  // namespace

void colour_choose_look(Editor& e, const inspector::Targets& targets, ui::Context<Editor>& cx) {
  cx.spawn([prompt = path_prompt(e, cx.app()), window = e.window, targets](Weak weak, ui::App&) {
      return choose_in_background(prompt, window, std::move(weak), targets);
    }).detach();
  cx.notify();
}

void colour_import(Editor& e, const std::filesystem::path& file, const inspector::Targets& targets,
                   ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || open->colour_ui.importing) return;
  // Set before the task is spawned, so a second call made before the job starts is already turned
  // away.
  open->colour_ui.importing = true;
  // Without a host the service is null, and the import still runs to its end to report the error
  // and clear the flag.
  std::shared_ptr<EngineService> service = open->host ? open->host->service() : nullptr;
  cx.spawn([service = std::move(service), file, targets, opening = open->opening](Weak weak, ui::App& app) mutable {
      return import_in_background(std::move(weak), app, std::move(service), std::move(file), std::move(targets),
                                  opening);
    }).detach();
  cx.notify();
}

}  // namespace corvelin::app::editor::colour_view
