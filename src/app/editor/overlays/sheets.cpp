/*
 * Builds the library's rename and trash sheets, a clip's menu, and the dimmed layer with a rising
 * card that carries a sheet. Optional fields in `Editor::library_view` decide what shows: a set
 * field brings its sheet or menu at the next drawing, and resetting it takes that away. Cancel
 * buttons reset the field themselves, while confirming ones go through `with_library`, which hands
 * the library view and its host to the commit. Handlers reach the editor by a weak handle and read
 * the state afresh, since they run after the drawing that made them.
 */
#include "app/editor/overlays/sheets.h"

#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "app/controls/popovers.h"
#include "app/controls/sheet_card.h"
#include "app/controls/switches.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/press_guard.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/widgets.h"
#include "app/library/library_actions.h"
#include "app/library/package_name.h"
#include "app/shell/model/motion.h"
#include "core/composition/composition_variables.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "record/package/discard.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_field.h"
#include "ui/widgets/animation.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using Weak = ui::WeakEntity<Editor>;

ui::Div sheet_buttons() { return ui::div().flex().flex_row().justify_end().gap(8); }

ui::Div sheet_titled(ui::Div card, std::string title) {
  return card.child(ui::text(std::move(title)).text_size(17).font_weight(600).text_colour(ui::rgb(0xEDEDED)));
}

// Gives a sheet's button its click handler and its mark under `id`. The redraw is asked for after
// `f` has run, so the functions passed in only change the state and need not notify.
template <class F>
ui::Div sheet_button(Editor& e, ui::Div element, const std::string& id, const Weak& weak, F f) {
  element.relative();
  element.on_click(on_editor<ui::ClickEvent>(weak, [f](Editor& ed, ui::Window& window, ui::Context<Editor>& cx) {
    f(ed, window, cx);
    cx.notify();
  }));
  return marked(std::move(element), id, e);
}

ui::AnyElement rename_sheet(Editor& e, library_view::Renaming& renaming, ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  // The field is made at the first drawing, filled with the project's shown name, and then kept in
  // `renaming`. Making it again at each drawing would throw away what was typed.
  if (!renaming.input)
    renaming.input =
        std::make_shared<ui::TextField>(false, library::shown_name(e.library_view.manage.cards, renaming.package));
  // A share of its own for the handler: a commit may clear `renaming` while the field's events are
  // still being gone through, and the field must outlive that.
  const std::shared_ptr<ui::TextField> input = renaming.input;
  ui::TextFieldElement field(input, [weak, input](const ui::FieldStep& step, ui::Window& window) {
    (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
      // One step can yield several events; they are handled in order within a single editor
      // update, with one redraw at the end.
      for (const ui::FieldEvent& event : step(*input, window)) {
        if (std::holds_alternative<ui::text_input::PressEnter>(event)) {
          with_library(ed, c, [](auto& v, auto& h) { v.manage_rename_commit(h); });
          // The commit has ended the renaming, so the events left over have no sheet to act on.
          // The redraw below still happens. If the renaming remains, the loop goes on.
          if (!ed.library_view.manage.renaming) break;
        } else if (std::holds_alternative<ui::text_input::Change>(event) && ed.library_view.manage.renaming) {
          // A change to the name takes away the message about the previous attempt.
          ed.library_view.manage.renaming->error.reset();
        }
      }
      c.notify();
    });
  });
  ui::Div card = sheet_titled(manage_card(e, "rename-sheet"), "Rename project");
  card.child(ui::text(fmt::format("“{}”. The project's folder is renamed too; {} opens it as before.",
                                  library::shown_name(e.library_view.manage.cards, renaming.package), "Scrivala"))
                 .text_size(12)
                 .text_colour(ui::rgb(0x8A8A8A)));
  // The field keeps left presses to itself. If they went on to the backdrop in `sheet_over`, its
  // handler would give the keyboard back to the editor's root and the field could not be typed in
  // after a click.
  card.child(marked(
      stops_left_presses(ui::div().relative().child(controls::sunken(std::move(field).border(1).padding_x(8).h(30)))),
      "rename-field", e));
  if (renaming.error) card.child(ui::text(*renaming.error).text_size(12).text_colour(ui::rgb(0xD9A48F)));
  card.child(sheet_buttons()
                 .child(sheet_button(
                     e, button("rename-cancel", "Cancel", false), "rename-cancel", weak,
                     [](Editor& ed, ui::Window&, ui::Context<Editor>&) { ed.library_view.manage.renaming.reset(); }))
                 .child(sheet_button(e, button("rename-ok", "Rename", true), "rename-ok", weak,
                                     [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
                                       // The same commit as Enter in the field, so both ways
                                       // follow the same rules.
                                       with_library(ed, c, [](auto& v, auto& h) { v.manage_rename_commit(h); });
                                     })));
  return sheet_over(e, std::move(card), "rename-rise", cx);
}

// `target` refers to the path held in the editor's state and is used only for the title while the
// sheet is built; no handler keeps it.
ui::AnyElement trash_sheet(Editor& e, const fs::path& target, ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  // The shared menu text keeps its ellipsis; the button does not.
  std::string ok_label = "Move to Trash…";
  // The ellipsis is one character but three bytes in UTF-8, so its whole length is cut: "Move to
  // Trash…" becomes "Move to Trash". Cutting a single byte would leave broken text.
  if (ok_label.ends_with("…")) ok_label.resize(ok_label.size() - std::string_view("…").size());
  ui::Div card = sheet_titled(
      manage_card(e, "trash-sheet"),
      fmt::format("Move “{}” to the {}?", library::shown_name(e.library_view.manage.cards, target), "Trash"));
  card.child(ui::text("The project and all its recordings go to the Trash. Until you empty it, the file manager's "
                      "Restore brings them back.")
                 .text_size(12.5f)
                 .line_height(18)
                 .text_colour(ui::rgb(0xA1A1A1)));
  card.child(sheet_buttons()
                 .child(sheet_button(e, button("trash-cancel", "Cancel", false), "trash-cancel", weak,
                                     [](Editor& ed, ui::Window&, ui::Context<Editor>&) {
                                       ed.library_view.manage.trash_target.reset();
                                     }))
                 .child(sheet_button(e, button("trash-ok", ok_label, true), "trash-ok", weak,
                                     [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
                                       // No path is passed: the commit works from the library's
                                       // own state, where `trash_target` stays set until then
                                       // unless Cancel resets it.
                                       with_library(ed, c, [](auto& v, auto& h) { v.manage_trash_commit(h); });
                                     })));
  return sheet_over(e, std::move(card), "trash-rise", cx);
}

}  // namespace

// Lays `card` in the middle of a dimmed layer that covers the window from `top` down, and plays
// its entrance. The rename and trash sheets pass different `animation` ids, so each has an
// entrance of its own.
ui::AnyElement sheet_over(Editor& e, ui::Div card, ui::ElementId animation, ui::Context<Editor>& cx, float top) {
  const bool reduced = motion::reduce_motion();
  // Reduced motion has its own duration and goes without easing; `rise_at` is told of it too, so
  // the opacity and offset also follow the setting.
  const double seconds = std::chrono::duration<double>(reduced ? motion::kReducedEntrance : motion::kEntrance).count();
  ui::Animation entrance(seconds);
  if (!reduced) entrance = std::move(entrance).with_easing(motion::ease_out_quad);
  auto risen =
      ui::with_animation(std::move(animation), std::move(card), std::move(entrance), [reduced](ui::Div&& c, float p) {
        // `p` is the entrance's progress, turned at each frame into the card's opacity and its
        // distance from its resting place.
        const Rise rise = rise_at(p, reduced);
        return std::move(c).opacity(rise.opacity).top(rise.offset);
      });
  const Weak weak = cx.weak_entity();
  ui::Div backdrop = ui::div()
                         .absolute()
                         .inset(0)
                         .top(top)
                         .flex()
                         .items_center()
                         .justify_center()
                         .bg(ui::rgba(0x000000B8))
                         // Nothing under the sheet is hovered or pressed: a press on it, on the dimmed part or
                         // the card, never reaches the window behind.
                         .occlude()
                         .on_mouse_down(ui::MouseButton::left, [weak](const ui::MouseDownEvent&, ui::Window& window) {
                           // Moved outside the editor's update: a sheet's field that loses the keyboard
                           // tells the editor of it, which must not come while the editor is updating.
                           std::optional<ui::FocusHandle> root;
                           (void)weak.update([&](Editor& ed, ui::Context<Editor>&) { root = ed.focus; });
                           // Empty when the editor is already gone; the keyboard then stays where
                           // it is.
                           if (root) root->focus(window);
                         });
  (void)e;
  return ui::AnyElement(std::move(backdrop).child(ui::AnyElement(std::move(risen))));
}

// The one `id` names both the card element and its mark.
ui::Div manage_card(Editor& e, const std::string& id) { return marked(controls::sheet_card(id, 460, 12), id, e); }

// One sheet at most: a renaming goes before a trash question if both are set, and with neither
// there is nothing to lay over the window.
std::optional<ui::AnyElement> manage_sheet(Editor& e, ui::Window&, ui::Context<Editor>& cx) {
  if (e.library_view.manage.renaming) return rename_sheet(e, *e.library_view.manage.renaming, cx);
  if (e.library_view.manage.trash_target) return trash_sheet(e, *e.library_view.manage.trash_target, cx);
  return std::nullopt;
}

// True only for a clip that is in the project, holds a graphic and has a visual source. A null
// project or an unknown clip id gives false, so callers need not check first.
bool clip_saves_as_template(const Project* project, std::string_view clip) {
  if (!project) return false;
  const Clip* found = project->clip(clip);
  if (!found) return false;
  const GraphicContent* graphic = found->content.as_graphic();
  return graphic && composition::VisualSource::of(*graphic).has_value();
}

// Shows only while a menu is asked for and a project is open. The menu appears even for a clip
// that can't be saved, with its entry greyed and a line saying what can.
std::optional<ui::AnyElement> clip_menu(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!e.library_view.templates.clip_menu || !open) return std::nullopt;
  const Weak weak = cx.weak_entity();
  // A copy, so building the menu does not depend on the optional staying set.
  const library_view::ClipMenu menu_state = *e.library_view.templates.clip_menu;
  const bool can_save = clip_saves_as_template(open->snapshot.get(), menu_state.clip);
  // Used for both mouse buttons, so a left or a right press beside the menu closes it.
  const auto clear = [weak](const ui::MouseDownEvent&, ui::Window&) {
    (void)weak.update([](Editor& ed, ui::Context<Editor>& c) {
      ed.library_view.templates.clip_menu.reset();
      c.notify();
    });
  };
  // An unseen layer over the whole area that catches presses meant for what lies behind the menu.
  ui::Div catcher = ui::div()
                        .absolute()
                        .inset(0)
                        .on_mouse_down(ui::MouseButton::left, clear)
                        .on_mouse_down(ui::MouseButton::right, clear);
  ui::Div entry = ui::div()
                      .id("clip-menu-save-template")
                      .relative()
                      .h(28)
                      .padding_x(10)
                      .flex()
                      .items_center()
                      .rounded(6)
                      .text_size(12.5f)
                      .text_colour(ui::rgb(can_save ? 0xEDEDED : 0x8A8A8A))
                      .child(ui::text("Save as Template…"));
  // Only a clip that can be saved gets the hand, the hover colour and a click handler; otherwise
  // the entry is plain text and a click on it does nothing.
  if (can_save) {
    ui::StyleRefinement over;
    over.bg(ui::rgb(0x1F1F1F));
    entry.cursor(ui::CursorStyle::pointing_hand).hover_style(std::move(over));
    entry.on_click(
        on_editor<ui::ClickEvent>(weak, [clip = menu_state.clip](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
          with_library(ed, c, [&](auto& v, auto& h) { v.open_save_template(clip, h); });
        }));
  }
  // The menu stops left presses, so pressing the entry doesn't also reach the catcher, which would
  // clear the menu before the click is complete.
  ui::Div menu =
      controls::popover_surface(
          stops_left_presses(
              ui::div().absolute().left(menu_state.at.x).top(menu_state.at.y).w(200).padding(4).flex().flex_col()))
          .child(marked(std::move(entry), "clip-menu-save-template", e));
  if (!can_save) {
    menu.child(ui::div()
                   .padding_x(10)
                   .padding_bottom(4)
                   .text_size(10.5f)
                   .text_colour(ui::rgb(0x8A8A8A))
                   .child(ui::text("A graphic or a HyperFrames visual saves as a template.")));
  }
  // The catcher goes in first and the menu after it, so the menu lies on top.
  return ui::AnyElement(ui::div().absolute().inset(0).child(std::move(catcher)).child(std::move(menu)));
}

}  // namespace corvelin::app::editor
