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

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/library_tabs/generate/generation_steps.h"
#include "app/library_tabs/generate/landing.h"
#include "assets/library/asset_library.h"
#include "assets/providers/fal/fal_provider.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

namespace {

namespace generate = library_tabs::generate;
using Cx = ui::Context<Editor>;
using Library = std::shared_ptr<AssetLibrary>;
using Weak = ui::WeakEntity<Editor>;

// How often a running generation's progress is read.
constexpr std::int64_t kPollEveryMs = 500;

template <class Work, class Apply>
ui::Task<void> job(Weak weak, ui::App& app, Work work, Apply apply) {
  // Named before it is awaited (see builds.cpp).
  auto running = app.background().spawn(std::move(work));
  auto answer = co_await std::move(running);
  (void)weak.update([&](Editor& e, Cx& cx) {
    apply(e, std::move(answer), cx);
    cx.notify();
  });
}

template <class Work, class Apply>
void start(Cx& cx, Work work, Apply apply) {
  cx.spawn([work = std::move(work), apply = std::move(apply)](Weak weak, ui::App& app) mutable {
      return job(std::move(weak), app, std::move(work), std::move(apply));
    }).detach();
}

// fal refused the saved key: the key panel looks it up again and shows what it finds.
void after_failure(Editor& e, const std::string& error) {
  if (generate::refuses_key(error)) e.library_view.generate.key_setup = library_tabs::keys::KeySetup{};
}

std::vector<TakeProgress> progress_of(const Library& library) {
  const std::shared_ptr<AssetProvider> fal = library->provider(FalProvider::kId);
  return fal ? fal->generation_progress() : std::vector<TakeProgress>{};
}

std::string prompt_text(const Editor& e) {
  if (!e.library_view.generate.prompt) return {};
  return e.library_view.generate.prompt->input.read([](const ui::TextInput& view) { return view.value(); })
      .value_or("");
}

}  // namespace

std::vector<TakeProgress>* generated_progress(Editor& e) {
  generate::GenerateState& state = e.library_view.generate.state;
  return state.stage.is<generate::Stage::Making>() ? &state.progress : nullptr;
}

std::vector<TakeProgress>* create_progress(Editor& e) {
  create::CreatePanel& panel = e.create_ui.panel;
  return panel.stage.is<generate::Stage::Making>() ? &panel.progress : nullptr;
}

ui::Task<void> poll_progress(Weak weak, ui::App& app, Library library, MakingProgress making) {
  while (true) {
    co_await app.background().timer(ui::Delay::from_milliseconds(kPollEveryMs));
    auto reading = app.background().spawn([library] { return progress_of(library); });
    std::vector<TakeProgress> progress = co_await std::move(reading);
    bool again = false;
    (void)weak.update([&](Editor& e, Cx& cx) {
      std::vector<TakeProgress>* shown = making(e);
      if (!shown) return;
      *shown = std::move(progress);
      again = true;
      cx.notify();
    });
    if (!again) co_return;
  }
}

void Editor::ask_quote(Cx& cx) {
  if (library_view.generate.state.busy()) return;
  Library library = online_library(cx);
  if (!library) return;
  std::optional<std::string> prompt = library_view.generate.state.ask(prompt_text(*this));
  cx.notify();
  if (!prompt) return;
  start(
      cx,
      [library, request = library_view.generate.state.request(std::move(*prompt))] {
        return generate::run_quote(library, request);
      },
      [](Editor& e, Result<GenerationQuote, std::string> quote, Cx&) {
        if (!quote) after_failure(e, quote.error());
        e.library_view.generate.state.quoted(std::move(quote));
      });
}

void Editor::spend(Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  std::optional<GenerationQuote> quote = library_view.generate.state.confirmed();
  if (!quote) return;
  start(cx, [library, quote = std::move(*quote)] { return generate::run_generate(library, quote); },
        [](Editor& e, Result<GenerationResult, std::string> made, Cx&) {
          if (!made) after_failure(e, made.error());
          e.library_view.generate.state.generated(made);
        });
  cx.spawn([library](Weak weak, ui::App& app) {
      return poll_progress(std::move(weak), app, library, generated_progress);
    }).detach();
  cx.notify();
}

void Editor::cancel_generating(Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  // The stage stays Making: the generation ends with its own result, cancelled takes noted in it.
  start(cx,
        [library] {
          if (const std::shared_ptr<AssetProvider> fal = library->provider(FalProvider::kId)) fal->cancel_generation();
          return true;
        },
        [](Editor&, bool, Cx&) {});
}

void Editor::read_takes(Cx& cx) {
  generate::GenerateState& takes = library_view.generate.state;
  if (!takes.takes_stale || takes.reading) return;
  Library library = online_library(cx);
  if (!library) return;  // still stale: a later call tries again
  if (!takes.start_reading()) return;
  start(
      cx, [library] { return generate::run_takes(library); },
      [](Editor& e, std::vector<generate::Take> read, Cx&) { e.library_view.generate.state.takes_read(read); });
}

void Editor::place_take(const std::string& asset_id, generate::PlaceAs as, Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  OpenProject* open = state.open_project();
  if (!open || !open->host || !open->snapshot) return;
  const auto folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url());
  const std::uint64_t opening = open->opening;
  library_view.generate.placing = asset_id;
  start(
      cx,
      [library, asset_id, folder, project_id = open->snapshot->id] {
        return generate::run_use(library, asset_id, folder, project_id);
      },
      [opening, as](Editor& e, Result<AssetPlacement, std::string> placed, Cx& c) {
        e.library_view.generate.placing.reset();
        OpenProject* now_open = e.state.open_project();
        // A placement for a project closed or replaced meanwhile is dropped without a word.
        if (!now_open || now_open->opening != opening || !now_open->snapshot) return;
        const Instant now = c.app().dispatcher().now();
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
        e.apply_edit(std::move(batch).value(), c);
      });
  cx.notify();
}

}  // namespace corvelin::app::editor
