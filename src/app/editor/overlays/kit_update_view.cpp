/*
 * Offers to move the open project's kit to the version its library holds, and carries that out.
 * Toggling asks the engine what would change and keeps the answer, or the error's words, in the
 * editor's kit_update panel, from which the popover is built. Pressing Update sends a second
 * request, this time with apply set, puts the answer as one sentence in the project's status and
 * resets the panel. The outcome on show isn't sent back with that request, so the second answer is
 * judged afresh and may differ from what the popover listed.
 */
#include "app/editor/overlays/kit_update_view.h"

#include <chrono>
#include <cstdio>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "api/service/call_context.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/popovers.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/placement.h"
#include "app/editor/overlays/press_guard.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/host/engine_host.h"
#include "app/shell/model/motion.h"
#include "ui/core/context.h"
#include "ui/core/host_clock.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/animation.h"
#include "ui/widgets/deferred.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

// The popover sits over the rooms' views, which it may not include, so it marks its parts itself.
ui::Div with_mark(ui::Div element, const std::string& id, const Editor& e) {
  element.child(named_mark(id, e.marks));
  return element;
}

using Weak = ui::WeakEntity<Editor>;

// Replacing the whole panel drops the old outcome and versions along with the open flag, so no
// earlier answer is left over for the next opening.
void close_kit_update(Editor& e) { e.kit_update = kit_editor::KitUpdatePanel{}; }

ui::AnyElement kit_line(std::string text, std::uint32_t colour) {
  return ui::AnyElement(ui::text(std::move(text)).text_size(11.5f).text_colour(ui::rgb(colour)));
}

// An empty list still gives a column, which would be added to the body as a child, so face_of
// tests each list before calling this.
ui::Div kit_lines(const std::vector<KitUpdateLine>& list, std::uint32_t colour) {
  ui::Div column = ui::div().flex().flex_col().gap(3);
  for (const KitUpdateLine& l : list) column.child(kit_line(l.text, colour));
  return column;
}

// The title and the body of the outcome, and whether "Update" applies anything.
struct KitFace {
  std::string title;
  ui::Div body = ui::div().flex().flex_col().gap(8);
  // Stays false for an error and for a kit already up to date; kit_update_popover then disables
  // Update and gives it no click handler.
  bool can_apply = false;
};

// The string alternative is a failure's message and is shown as it stands. Otherwise the result
// decides between a plain "newest" line and the full list of changes.
KitFace face_of(const std::variant<std::string, KitUpdateResult>& outcome) {
  KitFace face;
  if (const auto* error = std::get_if<std::string>(&outcome)) {
    face.title = "Kit";
    face.body.child(kit_line(*error, 0xA1A1A1));
    return face;
  }
  const KitUpdateResult& result = std::get<KitUpdateResult>(outcome);
  if (result.upToDate) {
    face.title = fmt::format("Kit {}", result.name);
    face.body.child(
        kit_line(fmt::format("Kit {} v{} is the newest the library has.", result.name, result.version), 0xA1A1A1));
    return face;
  }
  // Set before the lists are looked at: a new version with no visible changes can still be
  // applied, so the project moves onto it.
  face.can_apply = true;
  face.title = fmt::format("Update Kit {} to v{}?", result.name, result.version);
  face.body.child(ui::text(fmt::format("The library has v{} of this project's kit. Updating changes only what you "
                                       "haven't changed by hand since the kit set it.",
                                       result.version))
                      .text_size(11)
                      .text_colour(ui::rgb(0xA1A1A1)));
  face.body.child(section_title("Changes"));
  if (result.changes.empty()) {
    face.body.child(kit_line("Nothing you'd see: the project moves onto the new version.", 0xA1A1A1));
  } else {
    face.body.child(kit_lines(result.changes, 0xEDEDED));
  }
  if (!result.kept.empty()) {
    face.body.child(section_title("Stays as you set it"));
    face.body.child(kit_lines(result.kept, 0xA1A1A1));
  }
  // Dropped lines get no heading of their own, only a darker grey; with nothing kept they come
  // straight after the changes.
  if (!result.dropped.empty()) face.body.child(kit_lines(result.dropped, 0x8A8A8A));
  face.body.child(ui::text("One undo step. The project as it is now is kept as a backup.")
                      .text_size(10.5f)
                      .text_colour(ui::rgb(0x8A8A8A)));
  return face;
}

// Serves both the question and the update, so the two differ only in the request's apply and
// author. A project without a host or a running service gives an ordinary "unavailable" error,
// which callers handle like one from the engine.
Result<KitUpdateResult, ServiceError> ask_engine(OpenProject& open, bool apply) {
  KitUpdateRequest request;
  if (apply) {
    request.apply = true;
    request.author = "user";
  }
  const auto service = open.host ? open.host->service() : nullptr;
  if (!service) return unexpected(ServiceError{"unavailable", "The project's engine is not running.", std::nullopt});
  return kit_update_ops::kit_update(*service, request, CallContext::create("user"));
}

}  // namespace

void toggle_kit_update(Editor& e, ui::Context<Editor>& cx) {
  if (e.kit_update.open) {
    close_kit_update(e);
  } else if (OpenProject* open = e.state.open_project()) {
    auto answer = ask_engine(*open, false);
    kit_editor::KitUpdatePanel panel;
    panel.open = true;
    if (answer) {
      // The versions are read before the answer is moved into the outcome below.
      panel.from = answer->from;
      panel.to = answer->version;
      panel.outcome = std::move(*answer);
    } else {
      // A failure opens the panel too, with the message where the changes would be.
      panel.outcome = answer.error().message;
    }
    e.kit_update = std::move(panel);
  } else {
    // With no project open nothing has changed, so there is nothing to log or redraw.
    return;
  }
  std::fprintf(stderr, "corvelin-app: kit update %s\n", e.kit_update.describe().c_str());
  cx.notify();
}

// Handles up to date as well, since the kit may have reached the newest version after the popover
// was filled. The log line is written only for an update that went through.
std::string kit_update_message(const Result<KitUpdateResult, ServiceError>& answer) {
  if (!answer) return answer.error().message;
  const KitUpdateResult& result = *answer;
  if (result.upToDate) return fmt::format("Kit {} v{} is the newest already.", result.name, result.version);
  std::fprintf(stderr, "corvelin-app: kit updated v%lld -> v%lld, backup %s\n", static_cast<long long>(result.from),
               static_cast<long long>(result.version), result.backup ? result.backup->c_str() : "-");
  const std::size_t k = result.kept.size();
  // The piece brings its own leading space, so leaving it out keeps the spacing right. From v1 to
  // v3 with two kept, kit Acme gives "Updated kit Acme to v3. 2 kept as you set them. Undo puts v1
  // back."
  const std::string kept = k == 0 ? std::string() : fmt::format(" {} kept as you set {}.", k, k == 1 ? "it" : "them");
  return fmt::format("Updated kit {} to v{}.{} Undo puts v{} back.", result.name, result.version, kept, result.from);
}

void apply_kit_update(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  const std::string message = kit_update_message(ask_engine(*open, true));
  open->status = timeline::Notice{message, ui::host_now() + std::chrono::seconds(5)};
  // The panel closes on failure as well; the reason is then found only in the status notice, which
  // is set to end five seconds from now.
  close_kit_update(e);
  cx.notify();
}

std::optional<ui::AnyElement> kit_update_popover(Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
  if (!e.kit_update.open) return std::nullopt;
  if (!e.state.is_open()) {
    // The project went away while the panel was open. Resetting it here keeps the old answer from
    // showing over the next project opened.
    close_kit_update(e);
    return std::nullopt;
  }
  if (!e.kit_update.outcome) return std::nullopt;
  KitFace face = face_of(*e.kit_update.outcome);
  const Weak weak = cx.weak_entity();
  const ui::Point at = placement::kit_update_origin(*e.marks, window.size().width);

  ui::Div cancel = controls::secondary_button("kit-update-cancel", "Cancel", std::nullopt).relative();
  cancel.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    close_kit_update(ed);
    std::fprintf(stderr, "corvelin-app: kit update cancelled\n");
    c.notify();
  }));
  ui::Div apply =
      controls::primary_button(
          "kit-update-apply", "Update",
          face.can_apply ? std::nullopt : std::optional<controls::ControlState>(controls::ControlState::disabled))
          .relative();
  if (face.can_apply) {
    apply.on_click(on_editor<ui::ClickEvent>(
        weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { apply_kit_update(ed, c); }));
  }
  ui::Div popover = ui::div()
                        .id("kit-update-popover")
                        .absolute()
                        .left(at.x)
                        .top(at.y)
                        .w(360)
                        .padding(14)
                        .flex()
                        .flex_col()
                        .gap(10)
                        .child(ui::text(face.title).text_size(13).text_colour(ui::rgb(0xEDEDED)))
                        .child(std::move(face.body))
                        .child(ui::div()
                                   .flex()
                                   .flex_row()
                                   .justify_end()
                                   .gap(8)
                                   .child(with_mark(std::move(cancel), "kit-update-cancel", e))
                                   .child(with_mark(std::move(apply), "kit-update-apply", e)));
  popover = controls::popover_surface(stops_presses(std::move(popover)));
  popover.on_mouse_down_outside([weak](const ui::MouseDownEvent& event, ui::Window&) {
    (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
      // Closing on a press on the chip would let a toggle from that same click find the panel
      // shut, ask the engine again and reopen it.
      if (placement::inside(*ed.marks, "project-chip", event.position)) return;
      close_kit_update(ed);
      c.notify();
    });
  });
  popover = with_mark(std::move(popover), "kit-update-popover", e);
  const bool reduced = motion::reduce_motion();
  ui::Animation entrance(std::chrono::duration<double>(reduced ? motion::kReducedEntrance : motion::kEntrance).count());
  if (!reduced) entrance = std::move(entrance).with_easing(motion::ease_out_quad);
  ui::ElementId rise_id("kit-update-rise");
  auto risen = ui::with_animation(std::move(rise_id), std::move(popover), std::move(entrance),
                                  [reduced, top = at.y](ui::Div&& p, float t) {
                                    // The popover starts 6 above its place and settles down into
                                    // it: with top at 40, t of 0, 0.5 and 1 gives 34, 37 and 40.
                                    // With reduced motion it stays at 40 and only fades in.
                                    return std::move(p).opacity(t).top(reduced ? top : top - 6 * (1 - t));
                                  });
  return ui::AnyElement(ui::deferred(ui::AnyElement(std::move(risen))).with_priority(1));
}

}  // namespace corvelin::app::editor
