// Kits in and out of the library from the Brands tab: importing kit files, the export sheet with its save
// prompt, and drafting a kit from the open project, whose draft box hands the agent a prompt. The slow part
// of each runs on the background executor; its result comes back to the editor, if it is still there.

#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "api/ops/kit_draft_ops.h"
#include "app/agent/composer.h"
#include "app/controls/buttons.h"
#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/listeners.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/path_prompt_of.h"
#include "app/editor/widgets/named_mark.h"
#include "app/kit_editor/brands.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/library_view/items.h"
#include "core/log/log.h"
#include "core/files/xdg_videos_folder.h"
#include "core/params/debug_text.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/desktop/path_prompt.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using Weak = ui::WeakEntity<Editor>;
using kit_editor_view::small_label;

// The Library on Brands, when a project is open and it is folded or on another tab.
void show_brands(Editor& e, ui::Context<Editor>& cx) {
  if (!e.state.is_open() ||
      (!e.library_view.library.folded && e.library_view.library.group == library_tabs::Tab::Brands))
    return;
  // Opened on Brands when folded; switched to it when open on another tab.
  e.rail_click(library_tabs::Tab::Brands, cx);
}

ui::Task<void> import_in_background(Weak weak, ui::App& app, KitLibrary library, std::vector<fs::path> paths) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn([library = std::move(library), paths = std::move(paths)] {
    return kit_editor::import_files(library, paths);
  });
  kit_editor::ImportResults results = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    kit_editor::imported(e.brands, results);
    cx.notify();
  });
}

ui::Task<void> export_in_background(Weak weak, ui::App& app, KitLibrary library, std::string kit,
                                    std::int64_t version, fs::path path) {
  auto job = app.background().spawn([library = std::move(library), kit = std::move(kit), version,
                                     path = std::move(path)] { return kits::export_kit(library, kit, version, path); });
  Result<KitExportResult, ServiceError> result = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    kit_editor::exported(e.brands, result);
    cx.notify();
  });
}

ui::Task<void> draft_in_background(Weak weak, ui::App& app, std::shared_ptr<EngineService> service, std::string name,
                                   std::uint64_t opening) {
  auto job = app.background().spawn([service = std::move(service), name = std::move(name)] {
    return kit_draft_ops::kit_draft(*service, KitDraftRequest{name, std::nullopt});
  });
  Result<KitDraftResult, ServiceError> result = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    // A project closed (or another opened) meanwhile: the draft is in the library, the view is left alone.
    const OpenProject* open = e.state.open_project();
    if (!open || open->opening != opening) {
      e.brands.drafting = false;
      e.brands.library_changed();
      return;
    }
    kit_editor::drafted(e.brands, result);
    cx.notify();
  });
}

}  // namespace

void Editor::brands_import_choose(ui::Context<Editor>& cx) {
  show_brands(*this, cx);
  cx.spawn([prompt = path_prompt(*this, cx.app()), window = this->window](Weak weak, ui::App&) {
      return [](std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window, Weak weak) -> ui::Task<void> {
        const ui::PathPromptOptions options{.files = true, .directories = false, .multiple = true,
                                            .prompt = "Import Kit"};
        auto answer = co_await prompt->prompt_for_paths(window.get(), options);
        if (!answer || !*answer || (*answer)->empty()) co_return;
        std::vector<fs::path> paths = std::move(**answer);
        (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { ed.brands_import(std::move(paths), c); });
      }(prompt, window, std::move(weak));
    }).detach();
}

void Editor::brands_import(std::vector<fs::path> paths, ui::Context<Editor>& cx) {
  std::optional<KitLibrary> library = kit_editor::standard_library();
  if (!library) {
    brands_say(kit_editor::kLibraryUnreachable);
    cx.notify();
    return;
  }
  if (paths.empty()) return;
  show_brands(*this, cx);
  brands.busy = true;
  cx.spawn([library = std::move(*library), paths = std::move(paths)](Weak weak, ui::App& app) mutable {
      return import_in_background(std::move(weak), app, std::move(library), std::move(paths));
    }).detach();
  cx.notify();
}

ui::AnyElement Editor::brand_export_sheet(const kit_editor::ExportSheet& sheet, ui::Context<Editor>& cx) {
  ui::Div box = ui::div().flex().flex_col().bg(ui::rgb(0x171717)).rounded(8).padding(8).gap(3);
  const auto* plan = std::get_if<KitExportResult>(&sheet.plan);
  if (!plan) return ui::AnyElement(std::move(box.child(small_label(std::get<std::string>(sheet.plan)))));
  box.child(ui::text(fmt::format("Export {} v{} as one file", plan->name, plan->version))
                .text_size(11.5f)
                .text_colour(ui::rgb(0xEDEDED)));
  box.child(small_label(fmt::format("{} files, {} · anyone you send it to can import it", plan->files,
                                    kits::size_words(plan->bytes))));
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
  ui::Div go = library_view::small_button("brand-export-go", "Export…", true);
  go.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [kit = sheet.kit, version = plan->version](
                                                              Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    if (!ed.brands.busy) ed.brands_export_choose(kit, version, c);
  }));
  box.child(ui::div().flex().flex_row().padding_top(3).child(go.relative().child(named_mark("brand-export-go", marks))));
  return ui::AnyElement(std::move(box));
}

void Editor::brands_export_choose(const std::string& kit, std::int64_t version, ui::Context<Editor>& cx) {
  const auto* plan = brands.export_sheet ? std::get_if<KitExportResult>(&brands.export_sheet->plan) : nullptr;
  const std::string suggested = plan ? plan->file_name : std::string();
  const char* home_text = std::getenv("HOME");
  const fs::path home = home_text ? fs::path(home_text) : fs::path();
  const std::optional<std::string> user_dirs = home.empty() ? std::nullopt : xdg_user_dirs_text(home);
  const fs::path start =
      kit_editor::export_start_folder(home, user_dirs ? std::optional<std::string_view>(*user_dirs) : std::nullopt);
  cx.spawn([prompt = path_prompt(*this, cx.app()), window = this->window, start, suggested, kit,
            version](Weak weak, ui::App&) {
      return [](std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window, fs::path start, std::string suggested,
                std::string kit, std::int64_t version, Weak weak) -> ui::Task<void> {
        auto answer = co_await prompt->prompt_for_new_path(window.get(), std::move(start), std::move(suggested));
        if (!answer || !*answer || (*answer)->empty()) co_return;
        const fs::path chosen = **answer;
        (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
          std::optional<KitLibrary> library = kit_editor::standard_library();
          if (!library || ed.brands.busy) return;
          ed.brands.busy = true;
          log::diagnostic(fmt::format("brands: exporting {} v{} to {}", kit, version, chosen.string()));
          c.spawn([library = std::move(*library), kit, version, chosen](Weak w, ui::App& app) mutable {
              return export_in_background(std::move(w), app, std::move(library), std::move(kit), version, chosen);
            }).detach();
          c.notify();
        });
      }(prompt, window, start, suggested, kit, version, std::move(weak));
    }).detach();
}

void Editor::brands_draft_start(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->snapshot || brands.drafting) return;
  const std::optional<KitLibrary> library = kit_editor::standard_library();
  if (!library) {
    brands_say(kit_editor::kLibraryUnreachable);
    cx.notify();
    return;
  }
  auto service = open->host ? open->host->service() : nullptr;
  if (!service) {
    log::diagnostic("brands: draft: the project's engine isn't running");
    return;
  }
  std::string name = kit_editor::draft_name(*library, *open->snapshot);
  brands.drafting = true;
  log::diagnostic(fmt::format("brands: drafting {} from the project", debug_quoted(name)));
  cx.spawn([service = std::move(service), name = std::move(name), opening = open->opening](Weak weak,
                                                                                          ui::App& app) mutable {
      return draft_in_background(std::move(weak), app, std::move(service), std::move(name), opening);
    }).detach();
  cx.notify();
}

ui::AnyElement Editor::brands_draft_box(ui::Context<Editor>& cx) {
  const kit_editor::Drafted& drafted = *brands.drafted;
  ui::Div ask = controls::secondary_button("brands-draft-agent", "Ask the agent to write the direction", std::nullopt);
  ask.on_click(on_editor<ui::ClickEvent>(
      cx.weak_entity(), [kit = drafted.kit, name = drafted.name](Editor& ed, ui::Window& w, ui::Context<Editor>& c) {
        std::string prompt = kit_draft_ops::agent_prompt(name, kit);
        log::diagnostic(fmt::format("brands: the agent prompt for {}: {}", kit, prompt));
        if (!ed.agent.open) perform_action(actions::ToggleAgent{}, ed, &w, c);
        ed.ensure_agent(c);
        // Put in the composer for the person to send; never sent from here.
        ed.agent.offered = prompt;
        ed.agent.focus_composer = true;
        ed.agent_composer_state(&w, c);
        if (ed.agent.composer) agent_view::set_composer(*ed.agent.composer, prompt);
        c.notify();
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
          .child(ui::div().flex().flex_row().child(ask.relative().child(named_mark("brands-draft-agent", marks)))));
}

}  // namespace corvelin::app::editor
