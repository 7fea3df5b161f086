// The Create panel's slow work, off the UI thread: the price, the spend with its progress read as the Generated
// tab reads its own, asking fal to cancel, and adding the takes to the project before they land as one edit.
// Each result comes back through the view's reach and is dropped once the editor is gone; a landing for another
// opening of the project is dropped too.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/view_tasks.h"
#include "app/create_view/create_host.h"
#include "app/create_view/create_view.h"
#include "app/library_tabs/generate/generation_steps.h"
#include "app/library_ui/progress_poll.h"
#include "app/timeline/timeline.h"
#include "assets/library/asset_library.h"
#include "assets/provider/asset_provider.h"
#include "assets/providers/fal/fal_provider.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::create_view {
namespace {

using create::CreatePanel;
using create::Stage;
using Library = std::shared_ptr<AssetLibrary>;

ui::Task<void> quote_in_background(CreateReach reach, ui::App& app, Library library, GenerationRequest request) {
  auto job = app.background().spawn([library = std::move(library), request = std::move(request)] {
    return library_tabs::generate::run_quote(library, request);
  });
  Result<GenerationQuote, std::string> quote = co_await std::move(job);
  (void)reach.update([&](CreateView& v, CreateHost& host) {
    // The answer replaces whatever the stage is now: the guards are on the way in.
    CreatePanel& panel = v.ui.panel;
    panel.stage =
        quote ? Stage{Stage::Quoted{std::move(quote).value()}} : Stage{Stage::Failed{std::move(quote).error()}};
    host.notify();
  });
}

void spend_result(CreateView& v, const Result<GenerationResult, std::string>& result, CreateHost& host) {
  host.takes_stale();
  CreatePanel& panel = v.ui.panel;
  std::vector<Asset> takes = panel.generated(result);
  if (takes.empty()) {
    host.notify();
    return;
  }
  Library library = host.online_library();
  const Project* project = host.project();
  const std::optional<std::filesystem::path> folder = host.project_folder();
  const std::optional<std::uint64_t> opening = host.opening();
  if (!library || !project || !folder || !opening) {
    panel.landing = false;
    host.notify();
    return;
  }
  create::LandingJob job{std::move(takes), std::move(library), *folder, project->id, *opening};
  v.create_land(std::move(job), host);
  host.notify();
}

ui::Task<void> spend_in_background(CreateReach reach, ui::App& app, Library library, GenerationQuote quote) {
  auto job = app.background().spawn([library = std::move(library), quote = std::move(quote)] {
    return library_tabs::generate::run_generate(library, quote);
  });
  Result<GenerationResult, std::string> result = co_await std::move(job);
  (void)reach.update([&](CreateView& v, CreateHost& host) { spend_result(v, result, host); });
}

// Every 500 ms on the application's clock, fal's progress of the takes (none without a fal provider) becomes
// the panel's progress while its stage is Making; the first reading after the stage left it is dropped and
// ends the poll, as does the editor going away.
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

void landed(CreateView& v, Placed placed, std::uint64_t opening, CreateHost& host) {
  CreatePanel& panel = v.ui.panel;
  panel.landing = false;
  const Project* project = host.project();
  timeline::Timeline* timeline = host.timeline();
  if (!project || host.opening() != opening || !timeline) {
    host.notify();
    return;
  }
  const auto failed = [&](const std::string& why) {
    panel.stage = Stage{Stage::Failed{fmt::format("{} The takes are in Media > Generated.", why)}};
    host.notify();
  };
  if (!placed) return failed(placed.error());
  Result<create::Landed, std::string> step = panel.land_step(*placed, *project, timeline->revision);
  if (!step) return failed(step.error());
  const std::optional<std::string> select = step->select;
  const std::size_t takes = step->takes;
  host.apply_edit(std::move(step->batch));
  const Project* after = host.project();
  timeline::Timeline* shown = host.timeline();
  if (select && after && shown && after->clip(*select)) {
    shown->selection = {*select};
    shown->primary = *select;
    if (takes > 1) {
      shown->say(fmt::format("{} takes are on the lane as one clip: swap them in the inspector, then Accept.", takes),
                 host.app().dispatcher().now());
    }
    panel.open = false;
    panel.stage = Stage{Stage::Idle{}};
  }
  host.notify();
}

ui::Task<void> land_in_background(CreateReach reach, ui::App& app, create::LandingJob job) {
  const std::uint64_t opening = job.opening;
  auto work = app.background().spawn([job = std::move(job)] { return use_all(job); });
  Placed placed = co_await std::move(work);
  (void)reach.update([&](CreateView& v, CreateHost& host) { landed(v, std::move(placed), opening, host); });
}

}  // namespace

std::vector<TakeProgress>* making_progress(create::CreatePanel& panel) {
  return panel.stage.is<Stage::Making>() ? &panel.progress : nullptr;
}

void CreateView::create_quote(CreateHost& host) {
  CreatePanel& panel = ui.panel;
  if (panel.landing || panel.busy()) return;
  Library library = host.online_library();
  if (!library) return;
  if (ui.model_field)
    panel.model =
        ui.model_field->input.read([](const ui::TextInput& view) { return view.value(); }).value_or(panel.model);
  create_read_kit_text();
  Result<GenerationRequest, std::string> request = panel.request(create_prompt_text());
  if (!request) {
    panel.stage = Stage{Stage::Failed{std::move(request).error()}};
    host.notify();
    return;
  }
  panel.stage = Stage{Stage::Quoting{}};
  controls::spawn(host, [library = std::move(library), request = std::move(request).value()](CreateReach reach,
                                                                                             ui::App& app) mutable {
    return quote_in_background(std::move(reach), app, std::move(library), std::move(request));
  }).detach();
  host.notify();
}

void CreateView::create_spend(CreateHost& host) {
  Library library = host.online_library();
  if (!library) return;
  std::optional<GenerationQuote> quote = ui.panel.confirmed();
  if (!quote) return;
  controls::spawn(host, [library, quote = std::move(*quote)](CreateReach reach, ui::App& app) mutable {
    return spend_in_background(std::move(reach), app, std::move(library), std::move(quote));
  }).detach();
  controls::spawn(host, [library](CreateReach reach, ui::App& app) mutable {
    return generate_jobs::poll_progress(
        [reach](auto step) { (void)reach.update([&](CreateView& v, CreateHost& h) { step(v, h); }); }, app,
        std::move(library), [](CreateView& v) { return making_progress(v.ui.panel); });
  }).detach();
  host.notify();
}

void CreateView::create_cancel(CreateHost& host) {
  Library library = host.online_library();
  if (!library) return;
  // Nothing changes here: the running spend ends by itself, and its result is handled as always.
  (void)host.app().background().spawn([library = std::move(library)] {
    if (const std::shared_ptr<AssetProvider> fal = library->provider("fal")) fal->cancel_generation();
  });
}

void CreateView::create_land(create::LandingJob job, CreateHost& host) {
  controls::spawn(host, [job = std::move(job)](CreateReach reach, ui::App& app) mutable {
    return land_in_background(std::move(reach), app, std::move(job));
  }).detach();
}

}  // namespace corvelin::app::create_view
