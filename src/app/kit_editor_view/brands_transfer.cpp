// Kits in and out of the library from the Brands tab: importing kit files, the export sheet with its save
// prompt, and drafting a kit from the open project, whose draft box hands the agent a prompt. The slow part
// of each runs on the background executor; its result comes back to the editor, if it is still there.

#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "api/ops/kit_draft_ops.h"
#include "app/controls/ask_paths.h"
#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/kit_editor/brands.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "core/files/xdg_videos_folder.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "core/params/debug_text.h"
#include "ui/core/app.h"
#include "ui/desktop/path_prompt.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::kit_editor_view {
namespace {

namespace fs = std::filesystem;

// The coroutine takes its arguments by value, so they live in its own frame across the await.
// Library and paths are then moved into the job, which owns them for as long as it runs, whatever
// happens to the view meanwhile.
ui::Task<void> import_in_background(KitReach reach, ui::App& app, KitLibrary library, std::vector<fs::path> paths) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn(
      [library = std::move(library), paths = std::move(paths)] { return kit_editor::import_files(library, paths); });
  kit_editor::ImportResults results = co_await std::move(job);
  (void)reach.update([&](KitEditorView& e, KitEditorHost& host) {
    // The busy flag that brands_import raised is not lowered in this coroutine itself. The editor
    // counts on it being down once the results are handed over here, and the transfer test checks
    // that.
    kit_editor::imported(e.brands, results);
    host.notify();
  });
}

// Works like import_in_background, with one fixed kit version and one target path. The caller must
// have set brands.busy first, so that no second transfer starts beside this one.
ui::Task<void> export_in_background(KitReach reach, ui::App& app, KitLibrary library, std::string kit,
                                    std::int64_t version, fs::path path) {
  auto job = app.background().spawn([library = std::move(library), kit = std::move(kit), version,
                                     path = std::move(path)] { return kits::export_kit(library, kit, version, path); });
  // The result is passed on whole, success or error, so a failed export also reaches the view
  // instead of ending here unseen.
  Result<KitExportResult, ServiceError> result = co_await std::move(job);
  (void)reach.update([&](KitEditorView& e, KitEditorHost& host) {
    kit_editor::exported(e.brands, result);
    host.notify();
  });
}

// The shared pointer keeps the engine service alive until the draft is done, even if the project
// is closed in between. The number in opening was taken when the draft began. An empty
// host.opening() never equals a number, so a closed project counts as changed just as another
// opened one does.
ui::Task<void> draft_in_background(KitReach reach, ui::App& app, std::shared_ptr<EngineService> service,
                                   std::string name, std::uint64_t opening) {
  auto job = app.background().spawn([service = std::move(service), name = std::move(name)] {
    return kit_draft_ops::kit_draft(*service, KitDraftRequest{name, std::nullopt});
  });
  Result<KitDraftResult, ServiceError> result = co_await std::move(job);
  (void)reach.update([&](KitEditorView& e, KitEditorHost& host) {
    // A project closed (or another opened) meanwhile: the draft is in the library, the view is left alone.
    if (host.opening() != opening) {
      // The flag has to drop on this path too, since drafted is skipped. Left set, it would make
      // brands_draft_start return at once and keep the header's draft button disabled.
      e.brands.drafting = false;
      e.brands.library_changed();
      return;
    }
    kit_editor::drafted(e.brands, result);
    host.notify();
  });
}

}  // namespace

// Only asks for the files; the callback passes the chosen paths to brands_import, which does the
// work. Callers hold it back while brands.busy is set, as the header does by giving its button no
// click handler then.
void KitEditorView::brands_import_choose(KitEditorHost& host) {
  host.show_brands();
  controls::ask_paths(
      host, host.path_prompt(), host.window(),
      ui::PathPromptOptions{.files = true, .directories = false, .multiple = true, .prompt = "Import Kit"},
      [](KitEditorView& v, std::vector<fs::path> paths, KitEditorHost& h) { v.brands_import(std::move(paths), h); });
}

// The library is looked up before the paths are checked, so an unreachable library is reported
// even for an empty list.
void KitEditorView::brands_import(std::vector<fs::path> paths, KitEditorHost& host) {
  std::optional<KitLibrary> library = kit_editor::standard_library();
  if (!library) {
    brands_say(kit_editor::kLibraryUnreachable);
    host.notify();
    return;
  }
  // This return has to come before busy is set: with no paths no job would start, and nothing
  // would lower the flag again.
  if (paths.empty()) return;
  host.show_brands();
  brands.busy = true;
  // The lambda is mutable because it moves its captures on into the coroutine, so it can serve for
  // one call only.
  spawn(host, [library = std::move(*library), paths = std::move(paths)](KitReach reach, ui::App& app) mutable {
    return import_in_background(std::move(reach), app, std::move(library), std::move(paths));
  });
  host.notify();
}

// The sheet's plan is either a finished export plan or a text. With a text, only that text is
// drawn and there is no Export button, so an export can't be started from such a sheet.
ui::AnyElement KitEditorView::brand_export_sheet(const kit_editor::ExportSheet& sheet, KitEditorHost& host) {
  ui::Div box = ui::div().flex().flex_col().bg(ui::rgb(0x171717)).rounded(8).padding(8).gap(3);
  const auto* plan = std::get_if<KitExportResult>(&sheet.plan);
  if (!plan) return ui::AnyElement(std::move(box.child(small_label(std::get<std::string>(sheet.plan)))));
  box.child(ui::text(fmt::format("Export {} v{} as one file", plan->name, plan->version))
                .text_size(11.5f)
                .text_colour(ui::rgb(0xEDEDED)));
  box.child(small_label(
      fmt::format("{} files, {} · anyone you send it to can import it", plan->files, kits::size_words(plan->bytes))));
  if (plan->fonts.empty()) {
    box.child(small_label("No font files in this kit."));
  } else {
    box.child(ui::text("Fonts go with it. Check each may be shared:").text_size(11).text_colour(ui::rgb(0xD4D4D4)));
    for (const text::FontLicence& font : plan->fonts) {
      ui::Div line = small_label(fmt::format("· {}", font.line()));
      // A font that may not be embedded, or whose licence couldn't be read, stands out.
      if (font.embedding == "restricted" || font.problem) line.text_colour(ui::rgb(0xD4D4D4));
      box.child(std::move(line));
    }
  }
  for (const std::string& note : plan->notes) box.child(small_label(fmt::format("Note: {}", note)));
  ui::Div go = controls::small_button("brand-export-go", "Export…", true);
  // The handler keeps copies of the kit id and version, because the sheet it was drawn from may be
  // gone by the time of the click. It reads busy at the click, not at drawing, so a transfer
  // started since then still holds it back.
  go.on_click(host.reach().on<ui::ClickEvent>(
      [kit = sheet.kit, version = plan->version](KitEditorView& v, ui::Window&, KitEditorHost& h) {
        if (!v.brands.busy) v.brands_export_choose(kit, version, h);
      }));
  box.child(ui::div().flex().flex_row().padding_top(3).child(
      go.relative().child(controls::named_mark("brand-export-go", host.marks()))));
  return ui::AnyElement(std::move(box));
}

// The suggested file name comes from the plan of the open export sheet and is empty when there is
// no sheet or it holds only a text. The busy flag is left alone while the prompt is open, so a
// cancelled prompt has nothing to undo.
void KitEditorView::brands_export_choose(const std::string& kit, std::int64_t version, KitEditorHost& host) {
  const auto* plan = brands.export_sheet ? std::get_if<KitExportResult>(&brands.export_sheet->plan) : nullptr;
  const std::string suggested = plan ? plan->file_name : std::string();
  // getenv returns null when HOME is unset, and a path must not be built from a null pointer. An
  // empty path stands for no home, and then the user folders' text isn't read either.
  const char* home_text = std::getenv("HOME");
  const fs::path home = home_text ? fs::path(home_text) : fs::path();
  const std::optional<std::string> user_dirs = home.empty() ? std::nullopt : xdg_user_dirs_text(home);
  const fs::path start =
      kit_editor::export_start_folder(home, user_dirs ? std::optional<std::string_view>(*user_dirs) : std::nullopt);
  spawn(host, [prompt = host.path_prompt(), window = host.window(), start, suggested, kit, version](KitReach reach,
                                                                                                    ui::App&) {
    // This inner lambda captures nothing and takes everything as parameters. Parameters are copied
    // into the coroutine's frame, while captures would stay in the lambda object, which is gone
    // once this return statement ends, long before the prompt is answered.
    return [](std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window, fs::path start, std::string suggested,
              std::string kit, std::int64_t version, KitReach reach) -> ui::Task<void> {
      auto answer = co_await prompt->prompt_for_new_path(window.get(), std::move(start), std::move(suggested));
      // A prompt that gave no answer, a cancelled one and an empty path all end here, before any
      // state has changed.
      if (!answer || !*answer || (*answer)->empty()) co_return;
      const fs::path chosen = **answer;
      (void)reach.update([&](KitEditorView& v, KitEditorHost& h) {
        // Library and busy are looked at again because time has passed while the prompt was open.
        // If an import began meanwhile, the chosen path is dropped and nothing is written.
        std::optional<KitLibrary> library = kit_editor::standard_library();
        if (!library || v.brands.busy) return;
        v.brands.busy = true;
        log::diagnostic(fmt::format("brands: exporting {} v{} to {}", kit, version, chosen.string()));
        spawn(h, [library = std::move(*library), kit, version, chosen](KitReach w, ui::App& app) mutable {
          return export_in_background(std::move(w), app, std::move(library), std::move(kit), version, chosen);
        });
        h.notify();
      });
    }(prompt, window, start, suggested, kit, version, std::move(reach));
  });
}

// Each check that can fail comes before drafting is set, so an early return leaves the button
// usable. Drafting has its own flag, apart from busy, and a running import doesn't hold it back.
void KitEditorView::brands_draft_start(KitEditorHost& host) {
  const Project* project = host.project();
  if (!project || brands.drafting) return;
  const std::optional<KitLibrary> library = kit_editor::standard_library();
  if (!library) {
    brands_say(kit_editor::kLibraryUnreachable);
    host.notify();
    return;
  }
  std::shared_ptr<EngineService> service = host.engine();
  if (!service) {
    log::diagnostic("brands: draft: the project's engine isn't running");
    return;
  }
  std::string name = kit_editor::draft_name(*library, *project);
  brands.drafting = true;
  log::diagnostic(fmt::format("brands: drafting {} from the project", debug_quoted(name)));
  // The opening is read now and travels with the job, so that the result can be matched with the
  // project it was measured from.
  spawn(host, [service = std::move(service), name = std::move(name), opening = host.opening().value_or(0)](
                  KitReach reach, ui::App& app) mutable {
    return draft_in_background(std::move(reach), app, std::move(service), std::move(name), opening);
  });
  host.notify();
}

// Needs brands.drafted to be set, as it is dereferenced without a check; brands_body tests it
// before calling. The click handler copies the kit's id and name, so it doesn't depend on the
// draft staying in the view's state.
ui::AnyElement KitEditorView::brands_draft_box(KitEditorHost& host) {
  const kit_editor::Drafted& drafted = *brands.drafted;
  ui::Div ask = controls::secondary_button("brands-draft-agent", "Ask the agent to write the direction", std::nullopt);
  ask.on_click(host.reach().on<ui::ClickEvent>(
      [kit = drafted.kit, name = drafted.name](KitEditorView&, ui::Window& w, KitEditorHost& h) {
        std::string prompt = kit_draft_ops::agent_prompt(name, kit);
        // Logged before the next line moves the prompt away.
        log::diagnostic(fmt::format("brands: the agent prompt for {}: {}", kit, prompt));
        h.offer_agent(std::move(prompt), w);
        h.notify();
      }));
  return ui::AnyElement(
      ui::div()
          .flex()
          .flex_col()
          .gap(6)
          .padding(8)
          .rounded(9)
          .bg(ui::rgb(0x171717))
          .child(small_label(fmt::format("{} is drafted from what was measured. An agent can watch the project and "
                                         "write its direction's words and pick reference frames (it asks before "
                                         "saving).",
                                         drafted.name)))
          .child(ui::div().flex().flex_row().child(
              ask.relative().child(controls::named_mark("brands-draft-agent", host.marks())))));
}

}  // namespace corvelin::app::kit_editor_view
