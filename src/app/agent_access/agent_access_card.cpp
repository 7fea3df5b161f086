// The Integrations page's Claude Code rows and the list of apps holding a grant: each click runs in an update
// of the card's holder and redraws. Install and removal run on the background executor with the facade moved
// into the task, so the UI never touches it meanwhile; the card shows access off until the task hands it back.

#include "app/agent_access/agent_access_card.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/agent_access/agent_access_host.h"
#include "app/agent_access_model/card_words.h"
#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/controls/view_tasks.h"
#include "app/settings_view/settings_widgets.h"
#include "core/log/log.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::agent_access {
namespace {

using Card = AgentAccessCard;
using Host = AgentAccessHost;

constexpr std::uint32_t kNoteGrey = 0xA1A1A1;

ui::Div end_row() { return ui::div().flex().flex_row().justify_end().items_center().gap(8).min_w(0); }

ui::Div note(std::string text, float width) {
  return ui::div().max_w(width).text_size(11).text_colour(ui::rgb(kNoteGrey)).child(ui::text(std::move(text)));
}

// A small button whose click runs `f` on the card and then asks the host to redraw, so `f` needn't
// do that itself. `f` is copied into the handler and runs long after this call has returned, so it
// must not hold references to locals of the row that made it.
template <class F>
ui::Div small_action(Host& host, const std::string& id, std::string label, F f) {
  ui::Div button = settings_view::small_button(id, std::move(label));
  button.on_click(host.reach().on<ui::ClickEvent>([f](Card& card, ui::Window&, Host& h) {
    f(card, h);
    h.notify();
  }));
  return std::move(button).child(controls::named_mark(id, host.marks()));
}

// Without the facade or the paths the last status stays as it was. That is also what a click on
// "Check again" does while a task holds the facade.
void check_again(Card& card) {
  auto& ui = card.ui;
  if (ui.access && ui.paths) ui.status = ui.access->claude_code_status(*ui.paths);
}

// Puts the facade back, says the outcome and checks again.
void finish(Card& card, std::unique_ptr<AgentAccess> access, std::string message) {
  auto& ui = card.ui;
  // The facade has to be back before check_again(), which would otherwise skip the check and leave
  // the status from before the task. The message is set before the log line, which reads it.
  ui.access.emplace(std::move(*access));
  ui.busy = false;
  ui.message = std::move(message);
  check_again(card);
  log::diagnostic(fmt::format("Claude Code: {} ({})", *ui.message, ui.status ? ui.status->describe() : std::string()));
}

// Takes the facade and the paths out of the card for a task; none when either is missing.
std::optional<std::pair<std::shared_ptr<std::unique_ptr<AgentAccess>>, claude_code::Paths>> take(Card& card) {
  auto& ui = card.ui;
  // `busy` also keeps a second task from starting while one runs, as with a click on Remove during
  // an install.
  if (ui.busy || !ui.access || !ui.paths) return std::nullopt;
  auto access = std::make_unique<AgentAccess>(std::move(*ui.access));
  // Moving out of an optional leaves it engaged, so without the reset the card would go on using
  // an emptied facade.
  ui.access.reset();
  ui.busy = true;
  // The last outcome goes away, so it isn't shown beside a task that has just begun.
  ui.message.reset();
  // The work and its completion both need the facade, so they share one holder, and the completion
  // can move the facade out of it even though its own capture is const. The paths are copied,
  // because the card needs its own for the check afterwards.
  return std::pair{std::make_shared<std::unique_ptr<AgentAccess>>(std::move(access)), *ui.paths};
}

ui::Div status_row(Card& card, Host& host) {
  const auto& status = card.ui.status;
  return end_row()
      .child(settings_view::status_text(status_line(status), status_good(status)))
      .child(small_action(host, "set-cc-refresh", "Check again", [](Card& c, Host&) { check_again(c); }));
}

ui::Div write_row(Card& card, Host& host) {
  const bool on = card.ui.write;
  ui::Div toggle = settings_view::switch_row("set-cc-write", on, host.marks());
  toggle.on_click(host.reach().on<ui::ClickEvent>([on](Card& c, ui::Window&, Host& h) {
    // Sets the opposite of what was drawn rather than flipping the current value, so two clicks
    // before a redraw count as one.
    c.ui.write = !on;
    h.notify();
  }));
  return end_row().child(std::move(toggle));
}

ui::Div install_row(Card& card, Host& host) {
  const auto& ui = card.ui;
  ui::Div row = end_row();
  if (ui.message) row.child(note(*ui.message, 320));
  const bool enabled = install_enabled(ui.busy, ui.status);
  // Taken from the same status as the button's label, so a click does what the label said when it
  // was drawn, even if the status has changed since.
  const bool replace = skill_needs_replacing(ui.status);
  ui::Div button = controls::secondary_button(ui::ElementId("set-cc-install"), install_label(ui.busy, ui.status),
                                              enabled ? std::nullopt : std::optional(controls::ControlState::disabled));
  // A disabled button gets no handler at all; its look alone would not stop a click from reaching
  // the card.
  if (enabled) {
    button.on_click(host.reach().on<ui::ClickEvent>([replace](Card& c, ui::Window&, Host& h) {
      // install() returns as soon as the task has started, so the redraw after it shows the busy
      // state, and the completion asks for another one at the end.
      c.install(replace, h);
      h.notify();
    }));
  }
  row.child(std::move(button).child(controls::named_mark("set-cc-install", host.marks())));
  if (remove_shown(ui.busy, ui.status)) {
    row.child(small_action(host, "set-cc-remove", "Remove", [](Card& c, Host& h) { c.remove(h); }));
  }
  return row;
}

ui::Div grants_row(Card& card, Host& host) {
  const auto& ui = card.ui;
  std::vector<grants::Connection> live;
  // Shown when the card has no facade, as during a task. The list is then empty as well, so the
  // row falls back to its line for no apps.
  std::string note_text(kAccessOff);
  if (ui.access) {
    live = ui.access->live();
    note_text = ui.access->message;
  }
  ui::Div column = ui::div().flex().flex_col().items_end().gap(6).min_w(0);
  if (live.empty()) column.child(settings_view::status_text("No app can reach your scripts", false));
  for (std::size_t i = 0; i < live.size(); ++i) {
    // The grant's own id goes into the handler, because the list is local to this call and a place
    // in it may belong to another grant by the time of the click. The index only names the button.
    const format::Uuid id = live[i].id;
    column.child(ui::div()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(8)
                     .child(settings_view::status_text(grants::label(live[i]), true))
                     .child(small_action(host, fmt::format("set-ag-revoke-{}", i), "Revoke", [id](Card& c, Host&) {
                       auto& state = c.ui;
                       // A task may have taken the facade between the drawing and the click.
                       if (!state.access) return;
                       const auto revoked = state.access->revoke(id);
                       // Refreshed whether or not the revocation worked, and before small_action()
                       // asks for the redraw, which reads the live list again.
                       state.access->refresh();
                       log::diagnostic(fmt::format(
                           "agent access: revoked {} ({})", id.text(),
                           revoked ? std::string("success") : std::string(agent_access::code(revoked.error()))));
                       check_again(c);
                     })));
  }
  column.child(note(std::move(note_text), 360));
  return end_row().child(std::move(column));
}

}  // namespace

// Gives the settings page the control for one of its rows. The row is built anew from the card's
// present state on each call, and an unknown key gives an empty box rather than an error.
ui::AnyElement AgentAccessCard::control(std::string_view key, AgentAccessHost& host) {
  if (key == "cc-status") return ui::AnyElement(status_row(*this, host));
  if (key == "cc-write") return ui::AnyElement(write_row(*this, host));
  if (key == "cc-install") return ui::AnyElement(install_row(*this, host));
  if (key == "ag-grants") return ui::AnyElement(grants_row(*this, host));
  return ui::AnyElement(ui::div());
}

void AgentAccessCard::install(bool replace, AgentAccessHost& host) {
  auto taken = take(*this);
  if (!taken) return;
  // Read once at the start, so turning the switch while the task runs changes only a later
  // install.
  const bool write = ui.write;
  log::diagnostic(fmt::format("Claude Code: installing (write {}, replace {})", write, replace));
  // The first function runs in the background and touches only what it captured; the second gets
  // the card and the host again as arguments, so neither keeps a reference to `this`.
  controls::start_in_background(
      host,
      [held = taken->first, paths = std::move(taken->second), write, replace] {
        return (*held)->install_claude_code(paths, write, replace);
      },
      [held = taken->first](Card& card, Result<void, std::string> outcome, Host& h) {
        // A failed install hands the facade back as well; only the message differs. Without that
        // the card would stay busy, and take() would refuse every later task.
        finish(card, std::move(*held),
               outcome ? std::string("Claude Code is set up. Start a new Claude Code session to use it.")
                       : outcome.error());
        h.notify();
      });
}

// Follows the same path as install(): take the facade, work in the background, then finish().
void AgentAccessCard::remove(AgentAccessHost& host) {
  auto taken = take(*this);
  if (!taken) return;
  log::diagnostic("Claude Code: removing");
  controls::start_in_background(
      host, [held = taken->first, paths = std::move(taken->second)] { return (*held)->uninstall_claude_code(paths); },
      [held = taken->first](Card& card, std::optional<std::string> note_text, Host& h) {
        // A note returned by the removal is shown in place of the usual sentence.
        finish(card, std::move(*held), note_text.value_or("Claude Code's setup was removed."));
        h.notify();
      });
}

}  // namespace corvelin::app::agent_access
