// The Create panel's slow work, off the UI thread: the price, the spend with its progress read as the Generated
// tab reads its own, asking fal to cancel, and adding the takes to the project before they land as one edit.
// Each result comes back through a task that holds the editor weakly and is dropped once the editor is gone;
// a landing for another opening of the project is dropped too.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/create_view/create_progress.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/library_tabs/generate/generation_steps.h"
#include "app/library_view/generate/generate_jobs.h"
#include "assets/library/asset_library.h"
#include "assets/provider/asset_provider.h"
#include "core/files/project_folder.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::editor {
namespace {

using create::CreatePanel;
using create::Stage;
using Cx = ui::Context<Editor>;
using Weak = ui::WeakEntity<Editor>;
using Library = std::shared_ptr<AssetLibrary>;

ui::Task<void> quote_in_background(Weak weak, ui::App& app, Library library, GenerationRequest request) {
  auto job = app.background().spawn([library = std::move(library), request = std::move(request)] {
    return library_tabs::generate::run_quote(library, request);
  });
  Result<GenerationQuote, std::string> quote = co_await std::move(job);
  (void)weak.update([&](Editor& e, Cx& cx) {
    // The answer replaces whatever the stage is now: the guards are on the way in.
    CreatePanel& panel = e.create_ui.panel;
    panel.stage = quote ? Stage{Stage::Quoted{std::move(quote).value()}} : Stage{Stage::Failed{std::move(quote).error()}};
    cx.notify();
  });
}

void spend_result(Editor& e, const Result<GenerationResult, std::string>& result, Cx& cx) {
  e.library_view.generate.state.takes_stale = true;
  CreatePanel& panel = e.create_ui.panel;
  std::vector<Asset> takes = panel.generated(result);
  if (takes.empty()) {
    cx.notify();
    return;
  }
  Library library = online_library(e, cx);
  const OpenProject* open = e.state.open_project();
  if (!library || !open || !open->snapshot || !open->host) {
    panel.landing = false;
    cx.notify();
    return;
  }
  create::LandingJob job{std::move(takes), std::move(library),
                         project_folder::ProjectFolder::from_project_file(open->host->twin_url()).folder(),
                         open->snapshot->id, open->opening};
  e.create_land(std::move(job), cx);
  cx.notify();
}

ui::Task<void> spend_in_background(Weak weak, ui::App& app, Library library, GenerationQuote quote) {
  auto job = app.background().spawn([library = std::move(library), quote = std::move(quote)] {
    return library_tabs::generate::run_generate(library, quote);
  });
  Result<GenerationResult, std::string> result = co_await std::move(job);
  (void)weak.update([&](Editor& e, Cx& cx) { spend_result(e, result, cx); });
}

using Placed = Result<std::vector<AssetPlacement>, std::string>;

Placed use_all(const create::LandingJob& job) {
  const project_folder::ProjectFolder folder = project_folder::ProjectFolder::create(job.folder);
  std::vector<AssetPlacement> placed;
  for (const Asset& take : job.takes) {
    auto use = library_tabs::generate::run_use(job.library, take.id, folder, job.project_id);
    if (!use) return unexpected(std::move(use).error());
    placed.push_back(std::move(use).value());
  }
  return placed;
}

void landed(Editor& e, Placed placed, std::uint64_t opening, Cx& cx) {
  CreatePanel& panel = e.create_ui.panel;
  panel.landing = false;
  OpenProject* open = e.state.open_project();
  if (!open || open->opening != opening || !open->snapshot) {
    cx.notify();
    return;
  }
  const auto failed = [&](const std::string& why) {
    panel.stage = Stage{Stage::Failed{fmt::format("{} The takes are in Media > Generated.", why)}};
    cx.notify();
  };
  if (!placed) return failed(placed.error());
  Result<create::Landed, std::string> step = panel.land_step(*placed, *open->snapshot, open->timeline.revision);
  if (!step) return failed(step.error());
  const std::optional<std::string> select = step->select;
  const std::size_t takes = step->takes;
  e.apply_edit(std::move(step->batch), cx);
  OpenProject* after = e.state.open_project();
  if (select && after && after->snapshot && after->snapshot->clip(*select)) {
    after->timeline.selection = {*select};
    after->timeline.primary = *select;
    if (takes > 1) {
      after->timeline.say(
          fmt::format("{} takes are on the lane as one clip: swap them in the inspector, then Accept.", takes),
          cx.app().dispatcher().now());
    }
    panel.open = false;
    panel.stage = Stage{Stage::Idle{}};
  }
  cx.notify();
}

ui::Task<void> land_in_background(Weak weak, ui::App& app, create::LandingJob job) {
  const std::uint64_t opening = job.opening;
  auto work = app.background().spawn([job = std::move(job)] { return use_all(job); });
  Placed placed = co_await std::move(work);
  (void)weak.update([&](Editor& e, Cx& cx) { landed(e, std::move(placed), opening, cx); });
}

}  // namespace

std::vector<TakeProgress>* create_progress(Editor& e) {
  create::CreatePanel& panel = e.create_ui.panel;
  return panel.stage.is<library_tabs::generate::Stage::Making>() ? &panel.progress : nullptr;
}

void Editor::create_quote(Cx& cx) {
  CreatePanel& panel = create_ui.panel;
  if (panel.landing || panel.busy()) return;
  Library library = online_library(*this, cx);
  if (!library) return;
  if (create_ui.model_field) panel.model = create_ui.model_field->input.read([](const ui::TextInput& view) { return view.value(); }).value_or(panel.model);
  create_read_kit_text(cx);
  Result<GenerationRequest, std::string> request = panel.request(create_prompt_text(cx));
  if (!request) {
    panel.stage = Stage{Stage::Failed{std::move(request).error()}};
    cx.notify();
    return;
  }
  panel.stage = Stage{Stage::Quoting{}};
  cx.spawn([library = std::move(library), request = std::move(request).value()](Weak weak, ui::App& app) mutable {
      return quote_in_background(std::move(weak), app, std::move(library), std::move(request));
    }).detach();
  cx.notify();
}

void Editor::create_spend(Cx& cx) {
  Library library = online_library(*this, cx);
  if (!library) return;
  std::optional<GenerationQuote> quote = create_ui.panel.confirmed();
  if (!quote) return;
  cx.spawn([library, quote = std::move(*quote)](Weak weak, ui::App& app) mutable {
      return spend_in_background(std::move(weak), app, std::move(library), std::move(quote));
    }).detach();
  cx.spawn([library](Weak weak, ui::App& app) mutable {
      const auto land = [weak](auto&& g) { (void)weak.update([&](Editor& e, Cx& c) { g(e, c); }); };
      return generate_jobs::poll_progress(land, app, std::move(library), create_progress);
    }).detach();
  cx.notify();
}

void Editor::create_cancel(Cx& cx) {
  Library library = online_library(*this, cx);
  if (!library) return;
  // Nothing changes here: the running spend ends by itself, and its result is handled as always.
  (void)cx.app().background().spawn([library = std::move(library)] {
    if (const std::shared_ptr<AssetProvider> fal = library->provider("fal")) fal->cancel_generation();
  });
}

void Editor::create_land(create::LandingJob job, Cx& cx) {
  cx.spawn([job = std::move(job)](Weak weak, ui::App& app) mutable {
      return land_in_background(std::move(weak), app, std::move(job));
    }).detach();
}

}  // namespace corvelin::app::editor
