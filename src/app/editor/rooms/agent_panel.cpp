// The agent panel inside its shell: the header with the agent mark, the picker or what the driver runs, Start
// over, the dock and close buttons; the project line; and the body the session's state picks. Its clicks,
// the agent choice, the side switch and the digit keys that answer a waiting card.

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/agent/chat_text.h"
#include "app/agent/panel_body.h"
#include "app/agent_model/session.h"
#include "app/controls/buttons.h"
#include "app/controls/grooves.h"
#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/platform/shell.h"
#include "ui/text_input/clipboard.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;

// Borrowed pointer, null without an open project or session. The project owns the session and
// agent_pick may drop it, so each click looks it up afresh and must not keep it.
agent::AgentSession* panel_session(Editor& e) {
  OpenProject* open = e.state.open_project();
  return open == nullptr ? nullptr : open->agent.get();
}

ui::Clipboard& panel_clipboard() {
  // Made on the first call and kept for the rest of the process, so later copies share one
  // clipboard.
  static std::unique_ptr<ui::Clipboard> clipboard = ui::make_system_clipboard();
  return *clipboard;
}

// An element with its driver mark of the same name.
ui::Div panel_marked(ui::Div element, const std::string& id, const Editor& e) {
  element.relative().child(named_mark(id, e.marks));
  return element;
}

ui::Div panel_agent_mark() {
  return ui::div()
      .flex()
      .flex_none()
      .items_center()
      .justify_center()
      .size(26)
      .rounded(8)
      .bg(ui::rgb(0x241E38))
      .child(controls::icon("icons/sparkle.svg", ui::rgb(0xC4B2FF)).size(14));
}

ui::Div panel_picker(Editor& e, const agent::AgentSession& session, Cx& cx) {
  ui::Div track = controls::track_of(true);
  const std::string_view name = session.driver().name();
  // The order is shared with agent_pick, which gets the index: 0 stores "claude" and 1 stores
  // "codex". Reordering the entries means changing agent_pick too.
  const struct {
    const char* label;
    const char* key;
  } options[] = {{"Claude", "claude"}, {"Codex", "codex"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string id = fmt::format("agent-pick-{}", options[i].key);
    // The driver's name is compared with the label, not the key, so a label must match what name()
    // returns exactly or neither item shows as selected.
    const bool selected = name == options[i].label;
    ui::Div item = controls::track_item(ui::ElementId(id), true, options[i].label, selected, std::nullopt);
    // The selected item takes no click, so pressing it can't drop and rebuild the session it
    // already shows.
    if (!selected) {
      item.on_click(
          on_editor<ui::ClickEvent>(cx.weak_entity(), [i](Editor& ed, ui::Window&, Cx& c) { ed.agent_pick(i, c); }));
    }
    track.child(panel_marked(std::move(item), id, e));
  }
  return track;
}

ui::Div panel_header(Editor& e, agent::AgentSession& session, bool begun, Cx& cx) {
  ui::Div words = ui::div().flex().flex_col().flex_1().min_w(0).gap(2).child(
      ui::div().text_size(13).font_weight(500).text_colour(ui::rgb(0xEDEDED)).child(ui::text("Agent")));
  // Once a chat has begun, the picker gives way to the text of what the driver runs, so the agent
  // can't be switched from the header in the middle of a chat.
  if (begun) {
    words.child(ui::div()
                    .text_size(10.5f)
                    .text_colour(ui::rgb(0x8A8A8A))
                    .truncate()
                    .child(ui::text(std::string(session.driver().runs()))));
  } else {
    words.child(panel_picker(e, session, cx));
  }
  ui::Div right = ui::div().flex().flex_row().flex_none().items_center().gap(4);
  if (begun) {
    ui::Div start_over = agent_view::agent_button(
        "agent-start-over", e.agent.confirm_start_over ? "Clear this chat?" : "Start over", false);
    // Clearing takes two clicks. The first only sets confirm_start_over, which turns the label
    // into "Clear this chat?" on the next draw. The second resets the flag and the restore
    // warning, starts the session over and moves the focus back to the editor.
    start_over.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window& w, Cx& c) {
      if (!ed.agent.confirm_start_over) {
        ed.agent.confirm_start_over = true;
      } else {
        ed.agent.confirm_start_over = false;
        ed.agent.restore_warning.reset();
        if (agent::AgentSession* s = panel_session(ed)) s->start_over();
        ed.focus.focus(w);
      }
      c.notify();
    }));
    right.child(panel_marked(std::move(start_over), "agent-start-over", e));
  }
  const bool left = e.agent.side == agent::Side::left;
  // Icon and tip name the side a click would move the panel to, not the one it is on: docked left,
  // it offers the right.
  ui::Div dock = controls::bar_icon("agent-dock", left ? "icons/dock-right.svg" : "icons/dock-left.svg", false,
                                    left ? "Dock on the right" : "Dock on the left", 28, 26);
  dock.on_click(
      on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, Cx& c) { ed.agent_switch_side(c); }));
  right.child(panel_marked(std::move(dock), "agent-dock", e));
  ui::Div close = controls::bar_icon("agent-close", "icons/close.svg", false, "Hide  Ctrl+J", 28, 26);
  // Closing goes through the ToggleAgent action and doesn't touch agent.open here.
  close.on_click(
      [](const ui::ClickEvent&, ui::Window& window) { (void)window.dispatch_action(actions::ToggleAgent{}); });
  right.child(panel_marked(std::move(close), "agent-close", e));
  return ui::div()
      .flex()
      .flex_row()
      .flex_none()
      .items_center()
      .gap(10)
      .h(50)
      .padding_x(12)
      .border_bottom(1)
      .border_colour(ui::rgb(0x181818))
      .child(panel_agent_mark())
      .child(std::move(words))
      .child(std::move(right));
}

// The click of a set-up note's button.
void panel_note_click(Editor& e, const std::string& id, Cx& cx) {
  // Buttons are told apart by id alone, so these strings must match the ids panel_body gives its
  // note buttons. An unknown id does nothing but ask for a redraw.
  agent::AgentSession* session = panel_session(e);
  if (session == nullptr) return;
  const agent::Driver& driver = session->driver();
  if (id == "agent-install") {
    const std::string url(driver.install_url());
    // An opener set in surroundings takes the place of the system one. A failure is only logged,
    // and the panel stays as it was.
    auto opened = e.surroundings.open_url ? e.surroundings.open_url(url) : ui::open_url(url);
    if (!opened) log::warn("corvelin_app::agent", fmt::format("The install page wouldn't open: {}", opened.error()));
  } else if (id == "agent-check") {
    session->check();
  } else if (id == "agent-copy-login") {
    panel_clipboard().set_text(driver.sign_in_command());
  } else if (id == "agent-terminal") {
    // Stays empty unless the readiness is NotSignedIn, the one state read here for a program.
    std::string program;
    if (const auto* out = std::get_if<agent::Readiness::NotSignedIn>(&session->readiness().value))
      program = out->program;
    if (auto opened = driver.open_sign_in(program, session->folder()); !opened) {
      log::warn("corvelin_app::agent", fmt::format("The terminal wouldn't open: {}", opened.error()));
    }
    // Asked for whether or not the terminal opened.
    session->check();
  }
  cx.notify();
}

}  // namespace

ui::AnyElement Editor::agent_panel(ui::Window& window, ui::Context<Editor>& cx) {
  ui::Div panel = ui::div().id("agent-body").flex().flex_col().size_full().bg(ui::rgb(0x111111));
  OpenProject* open = state.open_project();
  // Without a project or session the panel is just its dark background, with no header or buttons.
  if (open == nullptr || !open->agent) return ui::AnyElement(std::move(panel));
  agent::AgentSession& session = *open->agent;
  const bool begun = agent_view::chat_begun(session.conversation());
  panel.child(panel_header(*this, session, begun, cx));
  // The package name stands in until there is a snapshot to take the project's name from.
  const std::string title = open->snapshot ? open->snapshot->name : open->package_name;
  panel.child(ui::div()
                  .flex_none()
                  .padding_x(12)
                  .padding_y(7)
                  .border_bottom(1)
                  .border_colour(ui::rgb(0x181818))
                  .text_size(11)
                  .text_colour(ui::rgb(0x8A8A8A))
                  .truncate()
                  .child(ui::text(agent_view::project_line(title, session.conversation().model))));
  // Decides between the two bodies: the chat with its composer, or a note with buttons for an
  // agent that isn't ready.
  const agent_view::PanelBody body =
      agent_view::panel_body(session.readiness(), session.driver(), session.cli().has_value());
  if (body.chat) {
    // Runs before agent_chat builds the list for this frame.
    agent_follow();
    panel.child(ui::div().id("agent-chat").flex_1().min_h(0).flex().flex_col().child(agent_chat(session, cx)));
    agent_composer_state(&window, cx);
    panel.child(agent_composer(session, window, cx));
    return ui::AnyElement(std::move(panel));
  }
  std::vector<ui::AnyElement> buttons;
  for (const agent_view::NoteButton& button : body.buttons) {
    ui::Div element = agent_view::agent_button(button.id, button.label, button.tinted);
    // The id is copied into the handler because body is gone by the time a click arrives.
    element.on_click(on_editor<ui::ClickEvent>(
        cx.weak_entity(), [id = button.id](Editor& ed, ui::Window&, Cx& c) { panel_note_click(ed, id, c); }));
    buttons.emplace_back(panel_marked(std::move(element), button.id, *this));
  }
  panel.child(agent_note_body(body.note, std::move(buttons)));
  return ui::AnyElement(std::move(panel));
}

// Saves the choice first, then replaces the session only if its chat hasn't begun. A begun
// conversation is kept, and only the setting changes here.
void Editor::agent_pick(std::size_t choice, ui::Context<Editor>& cx) {
  settings.agentDriver = choice == 1 ? "codex" : "claude";
  save_settings();
  if (OpenProject* open = state.open_project();
      open && open->agent && !agent_view::chat_begun(open->agent->conversation())) {
    // Moving the session out leaves open->agent null before ensure_agent runs. The old session is
    // started over and then destroyed at the end of this block, so the two never overlap.
    std::unique_ptr<agent::AgentSession> dropped = std::move(open->agent);
    dropped->start_over();
  }
  ensure_agent(cx);
  cx.notify();
}

void Editor::agent_switch_side(ui::Context<Editor>& cx) {
  agent.side = agent.side == agent::Side::left ? agent::Side::right : agent::Side::left;
  // Taken from the dispatcher's clock, so whatever times the slide from this must read the same
  // clock.
  agent.slide_started = cx.app().dispatcher().now();
  settings.agentSide = agent.side == agent::Side::left ? "left" : "right";
  save_settings();
  cx.notify();
}

bool Editor::agent_key(const ui::KeyDownEvent& event, ui::Window& window, ui::Context<Editor>& cx) {
  agent::AgentSession* session = panel_session(*this);
  // Gathers what card_answer needs to decide whether a digit is an answer or belongs to something
  // else, such as an inline edit, a library search or text in the composer.
  agent_view::KeyScene scene;
  scene.panel_open = agent.open;
  scene.editing_inline = word_edit.has_value() || field_edit.has_value();
  scene.searching = library_view.library.searching();
  scene.composer_has_text = agent.typing();
  // Null without a session, so card_answer has to accept a scene with no conversation.
  scene.conversation = session ? &session->conversation() : nullptr;
  const std::optional<std::size_t> option = agent_view::card_answer(event.keystroke, scene);
  // False leaves the key event travelling on. Only a key that answered a card is stopped below, so
  // ordinary typing isn't swallowed.
  if (!option || session == nullptr) return false;
  session->choose(*option);
  window.stop_propagation();
  cx.notify();
  return true;
}

}  // namespace corvelin::app::editor
