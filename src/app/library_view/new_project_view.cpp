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
#include "app/controls/press_guard.h"
#include "app/controls/switches.h"
#include "app/controls/view_tasks.h"
#include "app/kit_editor/new_project.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/marked.h"
#include "core/params/debug_text.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {
namespace {

namespace fs = std::filesystem;

// Runs the New project sheet from opening to the finished package. The sheet's state lives in
// new_project and the view is rebuilt from it: clicks and typing change that state, then ask for a
// redraw. Create copies the choices into a background task, and np_made takes the result back,
// either opening the package or leaving the sheet up with the error. The creating flag spans that
// whole trip and holds off a second start.
constexpr std::string_view kAppVersion = "0.1.0";

// Receives the result of the background creation. The creating flag is cleared before the outcome
// is looked at, so a refusal leaves Create usable again.
void np_made(LibraryView& v, const Result<fs::path, std::string>& made, LibraryHost& host) {
  v.new_project.creating = false;
  library::NewProjectSheet& sheet = v.new_project.sheet;
  if (!made) {
    std::fprintf(stderr, "corvelin-app: new project: refused: %s\n", made.error().c_str());
    // The sheet stays open with its title and kit as they were, so the user can change something
    // and press Create again.
    sheet.error = made.error();
  } else {
    std::fprintf(stderr, "corvelin-app: new project: made %s\n", made->string().c_str());
    sheet.made = *made;
    sheet.open = false;
    sheet.error.reset();
    v.new_project.title_input.reset();
    // Both calls come after the sheet has been closed and its text field dropped; the library is
    // refreshed before the new package is opened.
    host.refresh_library();
    host.open_package(*made);
  }
  host.notify();
}

// Builds one card of the kit row. The colours are accent first and background second, and no
// colours gives the "No kit" swatch. A click stores chooses as the sheet's kit, so an empty value
// selects Plain.
ui::Div np_kit_card(const std::string& id, const std::string& name, const std::string& detail,
                    const std::optional<std::pair<std::string, std::string>>& colours, bool selected,
                    std::optional<std::string> chooses, LibraryHost& host) {
  ui::Div swatch = ui::div().relative().w_full().h(54).rounded(7).flex().items_center().justify_center();
  if (!colours) {
    swatch.bg(ui::rgb(0x0B0B0B))
        .child(ui::div().text_size(11).text_colour(ui::rgb(0x8A8A8A)).child(ui::text("No kit")));
  } else {
    // The background fills the swatch and the accent is a small bar in its middle. The second
    // argument of each card_colour call is that part's own default: a near-black for the
    // background, orange for the bar.
    swatch.bg(ui::rgb(library::card_colour(colours->second, 0x101014)))
        .child(ui::div().w(46).h(8).rounded(2).bg(ui::rgb(library::card_colour(colours->first, 0xE34611))));
  }
  // The border is 2 wide whether or not the card is selected and merely turns transparent, so
  // choosing a card doesn't change its size or shift its neighbours.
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
      host.reach().on<ui::ClickEvent>([chooses = std::move(chooses)](LibraryView& v, ui::Window&, LibraryHost& h) {
        // This copies the captured value instead of moving it, so the same card can be clicked
        // more than once.
        v.new_project.sheet.kit = chooses;
        h.notify();
      }));
  return marked(std::move(card), id, host);
}

}  // namespace

// Opens the sheet with a fresh, empty title field. The window may be null, in which case the field
// is made but not focused.
void LibraryView::new_project_open(ui::Window* shown, LibraryHost& host) {
  auto kits = KitLibrary::for_request(std::nullopt);
  // The kit library is a local that ends with this function, so the pointer is good only during
  // the call. It is null when the library can't be reached, and the sheet still opens.
  new_project.sheet.open_on(kits ? &*kits : nullptr);
  auto input = std::make_shared<ui::TextField>(false, "");
  input->placeholder = "Untitled Project";
  if (shown) shown->focus(input->focus_handle);
  new_project.title_input = std::move(input);
  std::fprintf(stderr, "corvelin-app: new project: sheet open (%zu kits)\n", new_project.sheet.kits.size());
  host.notify();
}

// Hides the sheet, drops its error and text field, and gives focus back to the main view when
// there is a window. It doesn't touch the creating flag, so a creation already under way goes on
// and still reports to np_made.
void LibraryView::new_project_close(ui::Window* shown, LibraryHost& host) {
  new_project.sheet.open = false;
  new_project.sheet.error.reset();
  new_project.title_input.reset();
  if (shown) host.focus_main_view(*shown);
  host.notify();
}

// Starts the creation from the sheet's present choices. The flag is checked and set here, before
// any work begins, so a second call returns at once even if it didn't come from the button.
void LibraryView::new_project_create(LibraryHost& host) {
  if (new_project.creating) return;
  new_project.creating = true;
  const library::NewProjectSheet& sheet = new_project.sheet;
  const fs::path folder = host.library_folder();
  // The switch's value is kept apart from whether the chosen kit offers a voice chain. With the
  // switch on and a kit that has none, true and false give false, so the hidden switch has no
  // effect.
  const bool voice = sheet.voice && sheet.offers_voice();
  const std::string label = fmt::format("{} (nimbrello)", kAppVersion);
  std::fprintf(stderr, "corvelin-app: new project: creating %s in %s kit %s voice %s\n",
               debug_quoted(sheet.title).c_str(), folder.string().c_str(), sheet.kit.value_or("none").c_str(),
               voice ? "true" : "false");
  // The task gets copies of the folder, title, kit and voice choice, so edits to the sheet while
  // it runs don't reach the package being made.
  controls::start_in_background(
      host,
      [folder, title = sheet.title, kit = sheet.kit, voice, label]() -> Result<fs::path, std::string> {
        auto library = KitLibrary::for_request(std::nullopt);
        // An unreachable library is an error only when a kit was chosen; a Plain project is made
        // without it.
        if (kit && !library) return unexpected(std::string("The kit library can't be reached."));
        std::optional<library::NewProjectKit> chosen;
        // The chosen kit points into the local library above, which must therefore outlive the
        // create call below.
        if (kit) chosen = library::NewProjectKit{&*library, *kit};
        return library::create(folder, title, chosen, voice, label);
      },
      [](LibraryView& v, Result<fs::path, std::string> made, LibraryHost& h) { np_made(v, made, h); });
  // This redraw shows the button as "Creating…" while the task runs.
  host.notify();
}

// Builds the sheet from the current state, or nothing when it is closed. The order of the child
// calls is the order on screen: heading, title, kits, voice switch, summary, error, buttons.
std::optional<ui::Div> LibraryView::new_project_sheet(LibraryHost& host) {
  library::NewProjectSheet& sheet = new_project.sheet;
  if (!sheet.open) return std::nullopt;
  const LibraryReach reach = host.reach();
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
                        "new-project-sheet", host);
  card.child(ui::div()
                 .flex()
                 .flex_col()
                 .child(ui::text("New project").text_size(16).font_weight(600).text_colour(ui::rgb(0xEDEDED)))
                 .child(ui::text("Name it and pick a brand kit: it's set up before the first take lands.")
                            .text_size(12)
                            .text_colour(ui::rgb(0xA1A1A1))));
  // The field exists only between opening and closing the sheet. The handler holds its own shared
  // pointer to it, so the buffer stays valid while a step is being applied.
  if (const std::shared_ptr<ui::TextField> input = new_project.title_input) {
    // Only a text change reaches the sheet: Return in the title does nothing.
    ui::TextFieldElement field(input, [reach, input](const ui::FieldStep& step, ui::Window& window) {
      (void)reach.update([&](LibraryView& v, LibraryHost& h) {
        for (const ui::FieldEvent& event : step(*input, window)) {
          // The whole buffer is copied into the sheet at each change, so Create reads the title
          // from the sheet and never from the field.
          if (std::holds_alternative<ui::text_input::Change>(event)) v.new_project.sheet.title = input->buffer.text();
        }
        h.notify();
      });
    });
    card.child(
        ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(10)
            .child(ui::div().w(70).flex_none().text_size(12).text_colour(ui::rgb(0xA1A1A1)).child(ui::text("Title")))
            .child(marked(controls::stops_left_presses(
                              ui::div().relative().flex_grow().flex_shrink().flex_basis(0).min_w(0).child(
                                  controls::sunken(std::move(field).text_size(12.5f).border(1).padding_x(8).h(30)))),
                          "new-project-title", host)));
  }
  card.child(ui::div().text_size(10.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text("BRAND KIT")));
  ui::Div kits = ui::div().flex().flex_row().flex_wrap().gap(8);
  // Plain comes first and is selected when the sheet has no kit. An empty kit equals no row's id
  // in the loop below, so Plain and a kit can't both be highlighted.
  kits.child(np_kit_card("new-kit-none", "Plain", "The defaults", std::nullopt, !sheet.kit, std::nullopt, host));
  for (const kit_editor::KitRow& row : sheet.kits) {
    kits.child(np_kit_card(library::kit_card_id(row.id), row.name, fmt::format("v{} · newest", row.version),
                           std::pair{row.accent, row.background}, sheet.kit == row.id, row.id, host));
  }
  card.child(std::move(kits));
  // The switch is drawn only for a choice that offers a voice chain, the same test
  // new_project_create applies to its value.
  if (sheet.offers_voice()) {
    ui::Div toggle = controls::switch_("new-project-voice", sheet.voice, std::nullopt);
    toggle.relative().on_click(reach.on<ui::ClickEvent>([](LibraryView& v, ui::Window&, LibraryHost& h) {
      // The click flips the stored value rather than setting one captured at drawing, so two
      // clicks before a redraw cancel out.
      v.new_project.sheet.voice = !v.new_project.sheet.voice;
      h.notify();
    }));
    card.child(
        ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(10)
            .child(marked(std::move(toggle), "new-project-voice", host))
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
  cancel.relative().on_click(reach.on<ui::ClickEvent>(
      [](LibraryView& v, ui::Window& window, LibraryHost& h) { v.new_project_close(&window, h); }));
  // While a creation runs the button is drawn disabled and gets no click handler at all. Cancel
  // keeps its handler, so the sheet can still be closed.
  ui::Div create =
      controls::primary_button("new-project-create", new_project.creating ? "Creating…" : "Create",
                               new_project.creating ? std::optional(controls::ControlState::disabled) : std::nullopt);
  create.relative();
  if (!new_project.creating) {
    create.on_click(
        reach.on<ui::ClickEvent>([](LibraryView& v, ui::Window&, LibraryHost& h) { v.new_project_create(h); }));
  }
  card.child(ui::div()
                 .flex()
                 .flex_row()
                 .justify_end()
                 .gap(8)
                 .child(marked(std::move(cancel), "new-project-cancel", host))
                 .child(marked(std::move(create), "new-project-create", host)));
  return card;
}

}  // namespace corvelin::app::library_view
