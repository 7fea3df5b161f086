// The New project sheet over the start view: a title, "Plain" or one of the library's kits, the kit's voice
// chain switch, a one-sentence summary, and Create, which makes the package in the library folder in force
// on the background executor, once at a time, and opens it.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "app/controls/buttons.h"
#include "app/controls/switches.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/overlays/press_guard.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/rooms/view_parts.h"
#include "app/kit_editor/new_project.h"
#include "app/library/settings.h"
#include "core/params/debug_text.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using Weak = ui::WeakEntity<Editor>;

constexpr std::string_view kAppVersion = "0.1.0";

ui::Task<void> np_create_in_background(Weak weak, ui::App& app, fs::path folder, std::string title,
                                       std::optional<std::string> kit, bool voice, std::string label) {
  auto job = app.background().spawn([folder, title, kit, voice, label]() -> Result<fs::path, std::string> {
    auto library = KitLibrary::for_request(std::nullopt);
    if (kit && !library) return unexpected(std::string("The kit library can't be reached."));
    std::optional<library::NewProjectKit> chosen;
    if (kit) chosen = library::NewProjectKit{&*library, *kit};
    return library::create(folder, title, chosen, voice, label);
  });
  Result<fs::path, std::string> made = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    e.library_view.new_project.creating = false;
    library::NewProjectSheet& sheet = e.library_view.new_project.sheet;
    if (!made) {
      std::fprintf(stderr, "corvelin-app: new project: refused: %s\n", made.error().c_str());
      sheet.error = made.error();
    } else {
      std::fprintf(stderr, "corvelin-app: new project: made %s\n", made->string().c_str());
      sheet.made = *made;
      sheet.open = false;
      sheet.error.reset();
      e.library_view.new_project.title_input.reset();
      e.refresh_library();
      e.open_package(*made, cx);
    }
    cx.notify();
  });
}

ui::Div np_kit_card(Editor& e, const std::string& id, const std::string& name, const std::string& detail,
                    const std::optional<std::pair<std::string, std::string>>& colours, bool selected,
                    std::optional<std::string> chooses, const Weak& weak) {
  ui::Div swatch = ui::div().relative().w_full().h(54).rounded(7).flex().items_center().justify_center();
  if (!colours) {
    swatch.bg(ui::rgb(0x0B0B0B))
        .child(ui::div().text_size(11).text_colour(ui::rgb(0x8A8A8A)).child(ui::text("No kit")));
  } else {
    swatch.bg(ui::rgb(library::card_colour(colours->second, 0x101014)))
        .child(ui::div().w(46).h(8).rounded(2).bg(ui::rgb(library::card_colour(colours->first, 0xE34611))));
  }
  ui::Div card =
      ui::div()
          .id(ui::ElementId(id))
          .relative()
          .flex()
          .flex_col()
          .w(132)
          .padding(6)
          .gap(5)
          .rounded(10)
          .bg(ui::rgb(0x171717))
          .border(2)
          .border_colour(selected ? ui::rgb(0xEDEDED) : ui::rgba(0x00000000))
          .cursor(ui::CursorStyle::pointing_hand)
          .child(std::move(swatch))
          .child(ui::div().text_size(12).text_colour(ui::rgb(0xEDEDED)).child(ui::text(name).truncate()))
          .child(ui::div().text_size(10.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(detail).truncate()));
  card.on_click(
      on_editor<ui::ClickEvent>(weak, [chooses = std::move(chooses)](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
        ed.library_view.new_project.sheet.kit = chooses;
        cx.notify();
      }));
  return marked(std::move(card), id, e);
}

}  // namespace

void Editor::new_project_open(ui::Window* shown, ui::Context<Editor>& cx) {
  auto kits = KitLibrary::for_request(std::nullopt);
  library_view.new_project.sheet.open_on(kits ? &*kits : nullptr);
  auto input = std::make_shared<ui::TextField>(false, "");
  input->placeholder = "Untitled Project";
  if (shown) shown->focus(input->focus_handle);
  library_view.new_project.title_input = std::move(input);
  std::fprintf(stderr, "corvelin-app: new project: sheet open (%zu kits)\n",
               library_view.new_project.sheet.kits.size());
  cx.notify();
}

void Editor::new_project_close(ui::Window* shown, ui::Context<Editor>& cx) {
  library_view.new_project.sheet.open = false;
  library_view.new_project.sheet.error.reset();
  library_view.new_project.title_input.reset();
  if (shown) shown->focus(focus);
  cx.notify();
}

void Editor::new_project_create(ui::Context<Editor>& cx) {
  if (library_view.new_project.creating) return;
  library_view.new_project.creating = true;
  const library::NewProjectSheet& sheet = library_view.new_project.sheet;
  const fs::path folder = library_override ? *library_override : settings.library();
  const bool voice = sheet.voice && sheet.offers_voice();
  const std::string label = fmt::format("{} (nimbrello)", kAppVersion);
  std::fprintf(stderr, "corvelin-app: new project: creating %s in %s kit %s voice %s\n",
               debug_quoted(sheet.title).c_str(), folder.string().c_str(), sheet.kit.value_or("none").c_str(),
               voice ? "true" : "false");
  cx.spawn([folder, title = sheet.title, kit = sheet.kit, voice, label](Weak weak, ui::App& app) {
      return np_create_in_background(std::move(weak), app, folder, title, kit, voice, label);
    }).detach();
  cx.notify();
}

std::optional<ui::AnyElement> Editor::new_project_sheet(ui::Window&, ui::Context<Editor>& cx) {
  library::NewProjectSheet& sheet = library_view.new_project.sheet;
  if (!sheet.open) return std::nullopt;
  const Weak weak = cx.weak_entity();
  ui::Div card = marked(ui::div()
                            .id("new-project-sheet")
                            .relative()
                            .w(620)
                            .max_w(ui::percent(95))
                            .padding(22)
                            .flex()
                            .flex_col()
                            .gap(12)
                            .rounded(16)
                            .border(1)
                            .border_colour(ui::rgb(0x262626))
                            .bg(ui::rgb(0x111111)),
                        "new-project-sheet", *this);
  card.child(ui::div()
                 .flex()
                 .flex_col()
                 .child(ui::text("New project").text_size(16).font_weight(600).text_colour(ui::rgb(0xEDEDED)))
                 .child(ui::text("Name it and pick a brand kit: it's set up before the first take lands.")
                            .text_size(12)
                            .text_colour(ui::rgb(0xA1A1A1))));
  if (const std::shared_ptr<ui::TextField> input = library_view.new_project.title_input) {
    // Only a text change reaches the sheet: Return in the title does nothing.
    ui::TextFieldElement field(input, [weak, input](const ui::FieldStep& step, ui::Window& window) {
      (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
        for (const ui::FieldEvent& event : step(*input, window)) {
          if (std::holds_alternative<ui::text_input::Change>(event))
            ed.library_view.new_project.sheet.title = input->buffer.text();
        }
        c.notify();
      });
    });
    card.child(
        ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(10)
            .child(ui::div().w(70).flex_none().text_size(12).text_colour(ui::rgb(0xA1A1A1)).child(ui::text("Title")))
            .child(
                marked(stops_left_presses(ui::div().relative().flex_grow().flex_shrink().flex_basis(0).min_w(0).child(
                           controls::sunken(std::move(field).text_size(12.5f).border(1).padding_x(8).h(30)))),
                       "new-project-title", *this)));
  }
  card.child(ui::div().text_size(10.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text("BRAND KIT")));
  ui::Div kits = ui::div().flex().flex_row().flex_wrap().gap(8);
  kits.child(np_kit_card(*this, "new-kit-none", "Plain", "The defaults", std::nullopt, !sheet.kit, std::nullopt, weak));
  for (const kit_editor::KitRow& row : sheet.kits) {
    kits.child(np_kit_card(*this, library::kit_card_id(row.id), row.name, fmt::format("v{} · newest", row.version),
                           std::pair{row.accent, row.background}, sheet.kit == row.id, row.id, weak));
  }
  card.child(std::move(kits));
  if (sheet.offers_voice()) {
    ui::Div toggle = controls::switch_("new-project-voice", sheet.voice, std::nullopt);
    toggle.relative().on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      ed.library_view.new_project.sheet.voice = !ed.library_view.new_project.sheet.voice;
      c.notify();
    }));
    card.child(
        ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(10)
            .child(marked(std::move(toggle), "new-project-voice", *this))
            .child(ui::text("The kit's voice chain on the Mic track").text_size(12).text_colour(ui::rgb(0xEDEDED))));
  }
  card.child(ui::div().text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(sheet.summary())));
  if (sheet.error) {
    card.child(ui::div()
                   .padding(8)
                   .rounded(8)
                   .bg(ui::rgb(0x2A1A14))
                   .text_size(11.5f)
                   .text_colour(ui::rgb(0xD9A48F))
                   .child(ui::text(*sheet.error)));
  }
  ui::Div cancel = controls::secondary_button("new-project-cancel", "Cancel", std::nullopt);
  cancel.relative().on_click(on_editor<ui::ClickEvent>(
      weak, [](Editor& ed, ui::Window& window, ui::Context<Editor>& c) { ed.new_project_close(&window, c); }));
  ui::Div create = controls::primary_button(
      "new-project-create", library_view.new_project.creating ? "Creating…" : "Create",
      library_view.new_project.creating ? std::optional(controls::ControlState::disabled) : std::nullopt);
  create.relative();
  if (!library_view.new_project.creating) {
    create.on_click(on_editor<ui::ClickEvent>(
        weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.new_project_create(c); }));
  }
  card.child(ui::div()
                 .flex()
                 .flex_row()
                 .justify_end()
                 .gap(8)
                 .child(marked(std::move(cancel), "new-project-cancel", *this))
                 .child(marked(std::move(create), "new-project-create", *this)));
  return sheet_over(*this, std::move(card), "new-project-rise", cx, 48);
}

}  // namespace corvelin::app::editor
