// The Integrations page's Claude Code rows and the list of apps holding a grant: each click runs on the
// editor and redraws. Install and removal run on the background executor with the facade moved into the task,
// so the UI never touches it meanwhile; the card shows access off until the task hands it back.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/agent_access_model/card_words.h"
#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/settings_view/settings_widgets.h"
#include "core/log/log.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using Cx = ui::Context<Editor>;
using Weak = ui::WeakEntity<Editor>;
using agent_access::AgentAccess;

constexpr std::uint32_t kNoteGrey = 0xA1A1A1;

ui::Div end_row() { return ui::div().flex().flex_row().justify_end().items_center().gap(8).min_w(0); }

ui::Div note(std::string text, float width) {
  return ui::div().max_w(width).text_size(11).text_colour(ui::rgb(kNoteGrey)).child(ui::text(std::move(text)));
}

template <class F>
ui::Div small_action(Editor& e, const std::string& id, std::string label, const Weak& weak, F f) {
  ui::Div button = settings_view::small_button(id, std::move(label));
  button.on_click(on_editor<ui::ClickEvent>(weak, [f](Editor& ed, ui::Window&, Cx& cx) {
    f(ed, cx);
    cx.notify();
  }));
  return std::move(button).child(controls::named_mark(id, e.marks));
}

void check_again(Editor& e) {
  auto& ui = e.agent_access;
  if (ui.access && ui.paths) ui.status = ui.access->claude_code_status(*ui.paths);
}

// Puts the facade back, says the outcome and checks again.
void finish(Editor& e, std::unique_ptr<AgentAccess> access, std::string message) {
  auto& ui = e.agent_access;
  ui.access.emplace(std::move(*access));
  ui.busy = false;
  ui.message = std::move(message);
  check_again(e);
  log::diagnostic(fmt::format("Claude Code: {} ({})", *ui.message, ui.status ? ui.status->describe() : std::string()));
}

// Takes the facade and the paths out of the editor for a task; none when either is missing.
std::optional<std::pair<std::unique_ptr<AgentAccess>, agent_access::claude_code::Paths>> take(Editor& e) {
  auto& ui = e.agent_access;
  if (ui.busy || !ui.access || !ui.paths) return std::nullopt;
  auto access = std::make_unique<AgentAccess>(std::move(*ui.access));
  ui.access.reset();
  ui.busy = true;
  ui.message.reset();
  return std::pair{std::move(access), *ui.paths};
}

ui::Task<void> install_task(Weak weak, ui::App& app, std::shared_ptr<std::unique_ptr<AgentAccess>> held,
                            agent_access::claude_code::Paths paths, bool write, bool replace) {
  auto installed = app.background().spawn(
      [held, paths, write, replace] { return (*held)->install_claude_code(paths, write, replace); });
  const Result<void, std::string> outcome = co_await std::move(installed);
  (void)weak.update([&](Editor& e, Cx& cx) {
    finish(
        e, std::move(*held),
        outcome ? std::string("Claude Code is set up. Start a new Claude Code session to use it.") : outcome.error());
    cx.notify();
  });
}

ui::Task<void> remove_task(Weak weak, ui::App& app, std::shared_ptr<std::unique_ptr<AgentAccess>> held,
                           agent_access::claude_code::Paths paths) {
  auto removed = app.background().spawn([held, paths] { return (*held)->uninstall_claude_code(paths); });
  const std::optional<std::string> note_text = co_await std::move(removed);
  (void)weak.update([&](Editor& e, Cx& cx) {
    finish(e, std::move(*held), note_text.value_or("Claude Code's setup was removed."));
    cx.notify();
  });
}

ui::Div status_row(Editor& e, const Weak& weak) {
  const auto& status = e.agent_access.status;
  return end_row()
      .child(settings_view::status_text(agent_access::status_line(status), agent_access::status_good(status)))
      .child(small_action(e, "set-cc-refresh", "Check again", weak, [](Editor& ed, Cx&) { check_again(ed); }));
}

ui::Div write_row(Editor& e, const Weak& weak) {
  const bool on = e.agent_access.write;
  ui::Div toggle = settings_view::switch_row("set-cc-write", on, e.marks);
  toggle.on_click(on_editor<ui::ClickEvent>(weak, [on](Editor& ed, ui::Window&, Cx& cx) {
    ed.agent_access.write = !on;
    cx.notify();
  }));
  return end_row().child(std::move(toggle));
}

ui::Div install_row(Editor& e, const Weak& weak) {
  const auto& ui = e.agent_access;
  ui::Div row = end_row();
  if (ui.message) row.child(note(*ui.message, 320));
  const bool enabled = agent_access::install_enabled(ui.busy, ui.status);
  const bool replace = agent_access::skill_needs_replacing(ui.status);
  ui::Div button =
      controls::secondary_button(ui::ElementId("set-cc-install"), agent_access::install_label(ui.busy, ui.status),
                                 enabled ? std::nullopt : std::optional(controls::ControlState::disabled));
  if (enabled) {
    button.on_click(on_editor<ui::ClickEvent>(weak, [replace](Editor& ed, ui::Window&, Cx& cx) {
      ed.agent_access_install(replace, cx);
      cx.notify();
    }));
  }
  row.child(std::move(button).child(controls::named_mark("set-cc-install", e.marks)));
  if (agent_access::remove_shown(ui.busy, ui.status)) {
    row.child(small_action(e, "set-cc-remove", "Remove", weak, [](Editor& ed, Cx& cx) { ed.agent_access_remove(cx); }));
  }
  return row;
}

ui::Div grants_row(Editor& e, const Weak& weak) {
  const auto& ui = e.agent_access;
  std::vector<agent_access::grants::Connection> live;
  std::string note_text(agent_access::kAccessOff);
  if (ui.access) {
    live = ui.access->live();
    note_text = ui.access->message;
  }
  ui::Div column = ui::div().flex().flex_col().items_end().gap(6).min_w(0);
  if (live.empty()) column.child(settings_view::status_text("No app can reach your scripts", false));
  for (std::size_t i = 0; i < live.size(); ++i) {
    const format::Uuid id = live[i].id;
    column.child(ui::div()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(8)
                     .child(settings_view::status_text(agent_access::grants::label(live[i]), true))
                     .child(small_action(e, fmt::format("set-ag-revoke-{}", i), "Revoke", weak, [id](Editor& ed, Cx&) {
                       auto& state = ed.agent_access;
                       if (!state.access) return;
                       const auto revoked = state.access->revoke(id);
                       state.access->refresh();
                       log::diagnostic(fmt::format(
                           "agent access: revoked {} ({})", id.text(),
                           revoked ? std::string("success") : std::string(agent_access::code(revoked.error()))));
                       check_again(ed);
                     })));
  }
  column.child(note(std::move(note_text), 360));
  return end_row().child(std::move(column));
}

}  // namespace

ui::AnyElement Editor::agent_access_control(std::string_view key, Cx& cx) {
  const Weak weak = cx.weak_entity();
  if (key == "cc-status") return ui::AnyElement(status_row(*this, weak));
  if (key == "cc-write") return ui::AnyElement(write_row(*this, weak));
  if (key == "cc-install") return ui::AnyElement(install_row(*this, weak));
  if (key == "ag-grants") return ui::AnyElement(grants_row(*this, weak));
  return ui::AnyElement(ui::div());
}

void Editor::agent_access_install(bool replace, Cx& cx) {
  auto taken = take(*this);
  if (!taken) return;
  const bool write = agent_access.write;
  log::diagnostic(fmt::format("Claude Code: installing (write {}, replace {})", write, replace));
  auto held = std::make_shared<std::unique_ptr<AgentAccess>>(std::move(taken->first));
  cx.spawn([held, paths = std::move(taken->second), write, replace](Weak weak, ui::App& app) mutable {
      return install_task(std::move(weak), app, std::move(held), std::move(paths), write, replace);
    }).detach();
}

void Editor::agent_access_remove(Cx& cx) {
  auto taken = take(*this);
  if (!taken) return;
  log::diagnostic("Claude Code: removing");
  auto held = std::make_shared<std::unique_ptr<AgentAccess>>(std::move(taken->first));
  cx.spawn([held, paths = std::move(taken->second)](Weak weak, ui::App& app) mutable {
      return remove_task(std::move(weak), app, std::move(held), std::move(paths));
    }).detach();
}

}  // namespace corvelin::app::editor
