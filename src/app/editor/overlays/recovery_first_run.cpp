/*
 * Builds two sheets over the editor, the offer to recover interrupted recordings and the first-run
 * welcome, and handles their buttons and the welcome's Esc key. The recovery sheet is drawn from
 * e.record.recovery, which the handlers change before asking for a redraw. Trash acts at once on
 * the first offer, while Finish works in the background and comes back through a weak editor
 * handle. When recovery ends its state is cleared and the package opened, unless the whole package
 * went to the Trash. Both ways of closing the welcome store that it was shown.
 */
#include "app/editor/overlays/recovery_first_run.h"

#include <cstdio>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/editor/editor.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/widgets.h"
#include "app/library/settings.h"
#include "app/record/finish_recovery.h"
#include "app/scripts/vault_folder.h"
#include "app/shell/model/first_run.h"
#include "app/shell/model/product_name.h"
#include "core/files/project_folder.h"
#include "record/package/discard.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Weak = ui::WeakEntity<Editor>;

// The line goes through %s rather than serving as the format, so a percent sign in a path or error
// prints as it is.
void say_recovery(const std::string& line) { std::fprintf(stderr, "corvelin-app: %s\n", line.c_str()); }

// Wraps a handler that takes only the editor and its context, which lets the recovery and
// first-run functions below be passed by name. The click holds a weak handle, so a button does not
// keep the editor alive.
template <class F>
ui::Div recovery_button(Editor& e, ui::Div element, const std::string& id, const Weak& weak, F f) {
  element.relative();
  element.on_click(
      on_editor<ui::ClickEvent>(weak, [f](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { f(ed, cx); }));
  return marked(std::move(element), id, e);
}

// Takes the count after the current offer. Zero would read badly, so recovery_sheet leaves the
// line out then.
std::string queue_line(std::uint64_t later) {
  if (later == 1) return "1 more interrupted recording will be offered after this one.";
  return fmt::format("{} more interrupted recordings will be offered after this one.", later);
}

// The icon tile keeps its 34 by 34 size while the text column takes the rest of the row; min_w(0)
// lets that column shrink below its content's width so a long body can wrap.
ui::Div intro_card(const first_run::IntroCard& block) {
  return ui::div()
      .flex()
      .flex_row()
      .padding(14)
      .gap(12)
      .rounded(12)
      .border(1)
      .border_colour(ui::rgb(0x181818))
      .bg(ui::rgb(0x171717))
      .child(ui::div()
                 .flex_none()
                 .w(34)
                 .h(34)
                 .flex()
                 .items_center()
                 .justify_center()
                 .rounded(9)
                 .bg(ui::rgb(0x0B0B0B))
                 .child(controls::icon(block.icon, ui::rgb(0xA1A1A1)).size(17)))
      .child(ui::div()
                 .flex_1()
                 .min_w(0)
                 .flex()
                 .flex_col()
                 .gap(3)
                 .child(ui::text(block.title).text_size(13.5f).text_colour(ui::rgb(0xEDEDED)))
                 .child(ui::text(block.body).text_size(12).line_height(17).text_colour(ui::rgb(0xA1A1A1))));
}

// The package's interrupted recordings finished off the main thread; the sheet, the notices and the opening
// follow on it.
ui::Task<void> finish_in_background(Weak weak, ui::App& app, std::filesystem::path package) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn([package] { return record::finish_recovery(package, Date::now()); });
  // The job has its own copy of the path and the coroutine keeps its parameters by value, so the
  // wait does not depend on the sheet's state still existing.
  Result<std::string, std::string> outcome = co_await std::move(job);
  // Logged before the weak handle is tried, so the outcome is printed even if the editor has gone.
  say_recovery(outcome ? *outcome : outcome.error());
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    // A failure keeps the offer and clears busy, so Finish can be pressed again with the error on
    // show. The state is tested again because recovery_not_now does not look at busy and may have
    // cleared it during the wait.
    if (!outcome) {
      if (e.record.recovery) {
        e.record.recovery->busy.reset();
        e.record.recovery->error = outcome.error();
      }
      cx.notify();
      return;
    }
    e.record.take_notices =
        record::TakeNotices{"RECOVERED", {record::Notice{std::nullopt, *outcome, record::Level::warning}}};
    // The package opened next is the coroutine's copy, so clearing the state first does not take
    // the path away.
    e.record.recovery.reset();
    e.open_package_now(package, cx);
    cx.notify();
  });
}

// Hides the sheet through the flag and keeps it hidden in later runs through the saved setting;
// both must change together. It asks for no redraw, so the caller has to see to that, as
// first_run_key does with notify.
void first_run_done(Editor& e) {
  e.show_first_run = false;
  e.settings.firstRunShown = true;
  e.save_settings();
}

}  // namespace

// Shows one offer at a time, the first in the list, in one of two views: the offer itself or the
// question before deleting it. An empty list draws nothing, which also makes the front() below
// valid.
std::optional<ui::AnyElement> recovery_sheet(Editor& e, ui::Context<Editor>& cx) {
  if (!e.record.recovery || e.record.recovery->offers.empty()) return std::nullopt;
  const record::RecoveryUi& recovery = *e.record.recovery;
  const record::RecoveryOffer& offer = recovery.offers.front();
  const Weak weak = cx.weak_entity();
  // Confirming is tested first, so the delete question replaces the title whether or not the
  // recording is recoverable.
  const std::string title = recovery.confirming   ? "Delete this interrupted recording?"
                            : offer.recoverable() ? "An interrupted recording was found"
                                                  : "An interrupted recording could not be saved";
  ui::Div card = ui::div()
                     .id("recovery-sheet")
                     .relative()
                     .w(480)
                     .padding(18)
                     .flex()
                     .flex_col()
                     .gap(10)
                     .rounded(12)
                     .border(1)
                     .border_colour(ui::rgb(0x222222))
                     .bg(ui::rgb(0x171717))
                     .child(ui::text(title).text_size(15).text_colour(ui::rgb(0xEDEDED)))
                     .child(ui::text(recovery.confirming ? offer.discard_confirmation() : offer.detail())
                                .text_size(12.5f)
                                .text_colour(ui::rgb(0xA1A1A1)));
  card = marked(std::move(card), "recovery-sheet", e);
  // The subtraction cannot wrap because an empty list has already returned. Three offers give 2
  // more; a single offer, or the delete question, shows no line.
  if (const std::uint64_t later = recovery.offers.size() - 1; !recovery.confirming && later != 0) {
    card.child(ui::text(queue_line(later)).text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)));
  }
  if (recovery.error) card.child(ui::text(*recovery.error).text_size(12).text_colour(ui::rgb(0xD9A48F)));
  ui::Div buttons = ui::div().flex().flex_row().justify_end().gap(8);
  // Deleting takes two presses: Delete Recording only switches to this pair of buttons, and Move
  // to Trash does the work.
  if (recovery.confirming) {
    buttons.child(
        recovery_button(e, button("recovery-cancel", "Cancel", false), "recovery-cancel", weak, recovery_cancel));
    // The lambda supplies the extra date argument and reads the clock when pressed, not when the
    // sheet is drawn.
    buttons.child(recovery_button(e, button("recovery-trash", "Move to Trash", true).bg(ui::rgb(0x8A2A1C)),
                                  "recovery-trash", weak,
                                  [](Editor& ed, ui::Context<Editor>& c) { recovery_trash(ed, Date::now(), c); }));
  } else {
    buttons.child(
        recovery_button(e, button("recovery-not-now", "Not Now", false), "recovery-not-now", weak, recovery_not_now));
    buttons.child(controls::tip(
        recovery_button(e, button("recovery-delete", "Delete Recording", false).text_colour(ui::rgb(0xE0806A)),
                        "recovery-delete", weak, recovery_delete),
        "Move this interrupted recording to the Trash"));
    // An unrecoverable recording can only be put off or deleted. While a job runs, the busy text
    // replaces the button's label.
    if (offer.recoverable()) {
      buttons.child(
          recovery_button(e, button("recovery-finish", recovery.busy ? *recovery.busy : "Finish Recording", true),
                          "recovery-finish", weak, recovery_finish));
    }
  }
  card.child(std::move(buttons));
  return ui::AnyElement(ui::div()
                            .absolute()
                            .inset(0)
                            .flex()
                            .items_center()
                            .justify_center()
                            .bg(ui::rgba(0x00000088))
                            .child(std::move(card)));
}

void recovery_cancel(Editor& e, ui::Context<Editor>& cx) {
  if (!e.record.recovery) return;
  e.record.recovery->confirming = false;
  cx.notify();
}

// Moves nothing yet, it only turns the sheet to the question. It is refused while busy, so a
// recording being finished cannot be put up for deletion.
void recovery_delete(Editor& e, ui::Context<Editor>& cx) {
  if (!e.record.recovery || e.record.recovery->busy) return;
  e.record.recovery->confirming = true;
  cx.notify();
}

void recovery_not_now(Editor& e, ui::Context<Editor>& cx) {
  if (!e.record.recovery) return;
  // The exchange empties the state and hands over the old one, from which the path is copied
  // before that temporary is destroyed. Any further offers leave the sheet with it.
  const std::filesystem::path package = std::exchange(e.record.recovery, std::nullopt)->package;
  say_recovery("Not Now: opened without the interrupted recording");
  e.open_package_now(package, cx);
}

// The busy text doubles as the lock: it is set before the task starts, so a second press returns
// at the check. The job clears it on failure, and on success the whole state goes.
void recovery_finish(Editor& e, ui::Context<Editor>& cx) {
  if (!e.record.recovery || e.record.recovery->busy) return;
  record::RecoveryUi& recovery = *e.record.recovery;
  recovery.busy = "Finishing…";
  recovery.error.reset();
  say_recovery(fmt::format("Finish Recording: {}", project_folder::path_string(recovery.package)));
  // The path is copied into the closure because the recovery reference may no longer be valid when
  // the task runs. Detaching lets the task go on after this handler returns.
  cx.spawn([package = recovery.package](ui::WeakEntity<Editor> weak, ui::App& app) {
      return finish_in_background(std::move(weak), app, package);
    }).detach();
  cx.notify();
}

// Discards the first offer, then moves to the next one, opens the package or returns to the
// library, depending on what is left.
void recovery_trash(Editor& e, Date now, ui::Context<Editor>& cx) {
  if (!e.record.recovery || e.record.recovery->offers.empty()) return;
  record::RecoveryUi& recovery = *e.record.recovery;
  // A copy, because the entry is erased below and its name is still needed for the notice.
  const record::RecoveryOffer offer = recovery.offers.front();
  auto discarded =
      ::corvelin::record::discard_interrupted(offer.sitting.folder, ::corvelin::record::replacement_trash(), now);
  // The offer stays at the front and the sheet goes back to its first view with the error, so the
  // user can try again or choose Not Now.
  if (!discarded) {
    const std::string error = fmt::format("Could not delete the interrupted recording: {}", discarded.error().message);
    say_recovery(error);
    recovery.error = error;
    recovery.confirming = false;
    cx.notify();
    return;
  }
  // Copied out because the reset below destroys the state that holds it, before the package is
  // opened.
  const std::filesystem::path package = recovery.package;
  say_recovery(fmt::format("Discarded {}. The interrupted recording was moved to the Trash ({}{})", offer.name(),
                           project_folder::path_string(package),
                           discarded->whole_package ? ", the whole package" : ""));
  // Erasing the front brings the next offer up. With two offers, the first discard leaves the
  // sheet open on the second, and discarding that one opens the package.
  recovery.offers.erase(recovery.offers.begin());
  recovery.confirming = false;
  recovery.error.reset();
  // With the whole package gone there is nothing to open and any remaining offers are dropped.
  // This branch must stay ahead of the empty check, since the reset leaves the recovery reference
  // dangling.
  if (discarded->whole_package) {
    e.record.recovery.reset();
    e.notice = fmt::format("Discarded {}. The interrupted recording was moved to the Trash.", offer.name());
    e.refresh_library();
  } else if (recovery.offers.empty()) {
    e.record.recovery.reset();
    e.open_package_now(package, cx);
  }
  cx.notify();
}

std::optional<ui::AnyElement> first_run_sheet(Editor& e, ui::Context<Editor>& cx) {
  if (!e.show_first_run) return std::nullopt;
  const Weak weak = cx.weak_entity();
  // The settings' folder is the default library folder when none is set.
  const std::filesystem::path library = e.library_override ? *e.library_override : e.settings.library();
  // Both folders are read again on each draw, so the cards are built from the current library
  // folder, override included.
  const auto blocks =
      first_run::blocks(project_folder::path_string(library), project_folder::path_string(scripts::vault_folder()));
  ui::Div list = ui::div().flex().flex_col().gap(10);
  for (const first_run::IntroCard& block : blocks) list.child(intro_card(block));
  ui::Div card = manage_card(e, "first-run-sheet").w(580).padding(26).gap(16);
  card.child(ui::div()
                 .flex()
                 .flex_col()
                 .gap(5)
                 .child(ui::text(fmt::format("Welcome to {}", kProductName))
                            .text_size(22)
                            .font_weight(600)
                            .text_colour(ui::rgb(0xEDEDED)))
                 .child(ui::text("Write, prompt, record and edit, in two rooms.")
                            .text_size(12.5f)
                            .text_colour(ui::rgb(0x8A8A8A))));
  card.child(std::move(list));
  card.child(ui::div()
                 .flex()
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .gap(14)
                 .child(ui::div()
                            .flex_1()
                            .min_w(0)
                            .text_size(11.5f)
                            .line_height(16)
                            .text_colour(ui::rgb(0x8A8A8A))
                            .child(ui::text(
                                "Opens the Recording room, where your system may ask for the camera, the mic and the "
                                "screen, one at a time.")))
                 .child(recovery_button(e, button("first-run-start", "Start", true), "first-run-start", weak,
                                        first_run_start)));
  card.child(ui::text("The Record · Edit switch in the top bar moves between the rooms.")
                 .text_size(11)
                 .text_colour(ui::rgb(0x4D4D4D)));
  return sheet_over(e, std::move(card), "first-run-rise", cx);
}

// The flag check avoids saving the settings again when the welcome is already closed; the switch
// to the Recording room happens either way.
void first_run_start(Editor& e, ui::Context<Editor>& cx) {
  if (e.show_first_run) first_run_done(e);
  say_recovery("first run: Start");
  e.set_room(Room::recording, cx);
}

// Returns true only when it used the key: a plain Esc while the welcome is showing. Esc with a
// modifier, or a second Esc after closing, is left for others. Unlike Start, it does not change
// the room.
bool first_run_key(Editor& e, const ui::KeyDownEvent& event, ui::Window& window, ui::Context<Editor>& cx) {
  if (!e.show_first_run || event.keystroke.key != "escape" || !event.keystroke.modifiers.none()) return false;
  // Stops the same press from travelling on and also acting on something beneath the sheet.
  window.stop_propagation();
  say_recovery("first run: closed with Esc");
  first_run_done(e);
  cx.notify();
  return true;
}

}  // namespace corvelin::app::editor
