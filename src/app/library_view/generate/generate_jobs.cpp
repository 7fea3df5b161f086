// The Generated tab's jobs. Each asks for the online library first and does nothing at all while it is not
// open; the work runs on the background executor against the library, and the answer comes back in an update
// of the editor on the main thread, where a gone editor drops it. Nothing is spent but the quote the person
// agreed to: `confirmed` moves the stage out of Quoted before the spend starts, so a second press finds
// nothing to spend.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/library_view/generate/generate_jobs.h"

#include "app/library_tabs/generate/generation_steps.h"
#include "app/library_tabs/generate/landing.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/online/online_shared.h"
#include "app/library_view/view_task.h"
#include "app/open_project/open_project.h"
#include "assets/library/asset_library.h"
#include "assets/providers/fal/fal_provider.h"
#include "core/commands/edit_batch.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::generate_jobs {

std::vector<TakeProgress>* generated_progress(library_view::LibraryView& view) {
  library_tabs::generate::GenerateState& state = view.generate.state;
  return state.stage.is<library_tabs::generate::Stage::Making>() ? &state.progress : nullptr;
}

}  // namespace corvelin::app::generate_jobs

namespace corvelin::app::library_view {

namespace {

namespace generate = library_tabs::generate;
using Library = std::shared_ptr<AssetLibrary>;

// The step on the background executor, then the answer applied to the tab and the view redrawn.
template <class Work, class Apply>
void start(LibraryHost& host, Work work, Apply apply) {
  library_online_view::run_step(host, std::move(work),
                                [apply = std::move(apply)](LibraryView& view, auto answer, LibraryHost& h) {
                                  apply(view, std::move(answer), h);
                                  h.notify();
                                });
}

// fal refused the saved key: the key panel looks it up again and shows what it finds.
void after_failure(LibraryView& view, const std::string& error) {
  if (generate::refuses_key(error)) view.generate.key_setup = library_tabs::keys::KeySetup{};
}

std::string prompt_text(const LibraryView& view) {
  if (!view.generate.prompt) return {};
  return view.generate.prompt->input.read([](const ui::TextInput& input) { return input.value(); }).value_or("");
}

}  // namespace

void LibraryView::ask_quote(LibraryHost& host) {
  if (generate.state.busy()) return;
  Library library = online_library(host);
  if (!library) return;
  std::optional<std::string> prompt = generate.state.ask(prompt_text(*this));
  host.notify();
  if (!prompt) return;
  start(
      host,
      [library, request = generate.state.request(std::move(*prompt))] { return generate::run_quote(library, request); },
      [](LibraryView& view, Result<GenerationQuote, std::string> quote, LibraryHost&) {
        if (!quote) after_failure(view, quote.error());
        view.generate.state.quoted(std::move(quote));
      });
}

void LibraryView::spend(LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  std::optional<GenerationQuote> quote = generate.state.confirmed();
  if (!quote) return;
  start(
      host, [library, quote = std::move(*quote)] { return generate::run_generate(library, quote); },
      [](LibraryView& view, Result<GenerationResult, std::string> made, LibraryHost&) {
        if (!made) after_failure(view, made.error());
        view.generate.state.generated(made);
      });
  spawn(host, [library](LibraryReach reach, ui::App& app) {
    const auto land = [reach](auto&& g) { (void)reach.update([&](LibraryView& view, LibraryHost& h) { g(view, h); }); };
    return generate_jobs::poll_progress(land, app, library, generate_jobs::generated_progress);
  });
  host.notify();
}

void LibraryView::cancel_generating(LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  // The stage stays Making: the generation ends with its own result, cancelled takes noted in it.
  start(
      host,
      [library] {
        if (const std::shared_ptr<AssetProvider> fal = library->provider(FalProvider::kId)) fal->cancel_generation();
        return true;
      },
      [](LibraryView&, bool, LibraryHost&) {});
}

void LibraryView::read_takes(LibraryHost& host) {
  generate::GenerateState& takes = generate.state;
  if (!takes.takes_stale || takes.reading) return;
  Library library = online_library(host);
  if (!library) return;  // still stale: a later call tries again
  if (!takes.start_reading()) return;
  start(
      host, [library] { return generate::run_takes(library); },
      [](LibraryView& view, std::vector<generate::Take> read, LibraryHost&) { view.generate.state.takes_read(read); });
}

void LibraryView::place_take(const std::string& asset_id, generate::PlaceAs as, LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  editor::OpenProject* open = host.open_project();
  if (!open || !open->host || !open->snapshot) return;
  const auto folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url());
  const std::uint64_t opening = open->opening;
  generate.placing = asset_id;
  start(
      host,
      [library, asset_id, folder, project_id = open->snapshot->id] {
        return generate::run_use(library, asset_id, folder, project_id);
      },
      [opening, as](LibraryView& view, Result<AssetPlacement, std::string> placed, LibraryHost& h) {
        view.generate.placing.reset();
        editor::OpenProject* now_open = h.open_project();
        // A placement for a project closed or replaced meanwhile is dropped without a word.
        if (!now_open || now_open->opening != opening || !now_open->snapshot) return;
        const Instant now = h.app().dispatcher().now();
        if (!placed) {
          now_open->timeline.say(placed.error(), now);
          return;
        }
        const Project& project = *now_open->snapshot;
        const generate::Landing at =
            generate::landing(project, now_open->timeline.selection, now_open->timeline.playhead);
        auto batch = generate::place_step(*placed, as == generate::PlaceAs::broll, at.at, at.length, project,
                                          now_open->timeline.revision);
        if (!batch) {
          now_open->timeline.say(batch.error(), now);
          return;
        }
        h.apply_edit(std::move(batch).value());
      });
  host.notify();
}

}  // namespace corvelin::app::library_view
