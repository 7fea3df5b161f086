/*
 * Builds the controls of the agent and controllers settings rows, chosen by key in
 * agent_controllers_control. Each row reads the editor's settings, agent state or controller
 * server at the moment it is drawn, and its clicks change them through the Editor they are handed,
 * after which the shared click wrappers ask for a redraw. The wording and the choices behind it
 * (token groups, pairing line, port, connected clients) sit in functions that take plain values or
 * a server pointer rather than the Editor. The server may be null, and the rows that read it have
 * an answer for that case.
 */
#include "app/editor/settings/controls_agent_controllers.h"

#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "app/agent/agent_ui.h"
#include "app/controllers/connection_caps.h"
#include "app/controllers/controller_server.h"
#include "app/controllers/controllers_ui.h"
#include "app/controllers/listener.h"
#include "app/controls/grooves.h"
#include "app/controls/named_mark.h"
#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/listeners.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/settings/control_parts.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/settings_view/settings_widgets.h"
#include "core/text/unicode_text.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;
namespace cs = controllers::server;

// Read by the model row and also printed on its chip, so the name shown is the name that was
// looked up.
constexpr const char* kModelVariable = "CORVELIN_AGENT_MODEL";
constexpr const char* kPortVariable = "CORVELIN_CONTROLLERS_PORT";

using control_parts::row_frame;
using control_parts::setting_switch;
using control_parts::small_action;

// An unset variable gives nullopt, while one set to nothing gives a present, empty string; the
// caller has to tell the two apart.
std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

ui::Div mono_text(std::string text, float size) {
  return ui::div()
      .font_family("Sometype Mono")
      .text_size(size)
      .text_colour(ui::rgb(0xD4D4D4))
      .child(ui::text(std::move(text)));
}

// A track of two items "{prefix}-{word}"; a click hands the item's value (0 or 1) to `f`.
template <class F>
ui::Div two_track(Editor& e, const std::string& prefix, const char* const (&words)[2], const char* const (&labels)[2],
                  std::size_t selected, Cx& cx, F f) {
  ui::Div track = controls::track_of(true);
  for (std::size_t value = 0; value < 2; ++value) {
    // Prefix "set-ag-driver" and word "codex" give "set-ag-driver-codex", used for both the item
    // and its mark, so the two words of a track must differ.
    const std::string id = fmt::format("{}-{}", prefix, words[value]);
    ui::Div item =
        controls::track_item(ui::ElementId(id), true, labels[value], value == selected, std::nullopt).relative();
    // The value is copied for each item, as the loop variable moves on. A click on the item
    // already selected calls `f` too, so `f` must cope with the value it already has.
    item.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [f, value](Editor& ed, ui::Window&, Cx& c) {
      f(ed, value, c);
      c.notify();
    }));
    track.child(std::move(item).child(controls::named_mark(id, e.marks)));
  }
  return row_frame().child(std::move(track));
}

ui::Div driver_row(Editor& e, Cx& cx) {
  static const char* const words[2] = {"claude", "codex"};
  static const char* const labels[2] = {"Claude Code", "Codex"};
  // The index carries the meaning from here on: 0 is Claude Code and 1 is Codex, in the arrays, in
  // the selected item and in what agent_pick receives. Reordering one means reordering all.
  return two_track(e, "set-ag-driver", words, labels, drives_codex(e.settings.agentDriver) ? 1 : 0, cx,
                   [](Editor& ed, std::size_t value, Cx& c) { ed.agent_pick(value, c); });
}

ui::Div model_row(Editor& e, ui::Window& window) {
  ui::Div f = row_frame();
  // Until the field has been made, the row holds at most the chip.
  if (const std::optional<settings_view::FieldSlot>& field = e.settings_ui.agent_model_field) {
    // A press in the field stays there, so it reaches neither the row nor the dialog behind.
    ui::Div box = ui::div()
                      .relative()
                      .w(240)
                      .on_mouse_down(ui::MouseButton::left,
                                     [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); })
                      .child(controls::named_mark("set-ag-model", e.marks));
    // Drawn from inside the input's own update, because its render takes that entity's context and
    // not the Editor's. The result is used at once, so capturing the window by reference is sound.
    box.child(*field->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
      return ui::AnyElement(
          controls::field_well(ui::div().padding_x(8).padding_y(4).text_size(12).child(view.render(window, ic))));
    }));
    f.child(std::move(box));
  }
  if (model_overridden(env_value(kModelVariable))) f.child(settings_view::env_chip(kModelVariable));
  return f;
}

ui::Div side_row(Editor& e, Cx& cx) {
  static const char* const words[2] = {"left", "right"};
  static const char* const labels[2] = {"Left", "Right"};
  const std::size_t shown = e.agent.side == agent::Side::left ? 0 : 1;
  return two_track(e, "set-ag-side", words, labels, shown, cx, [shown](Editor& ed, std::size_t value, Cx& c) {
    // The side as it is now, not as drawn: a click on the side the panel already has does nothing.
    const std::size_t now = ed.agent.side == agent::Side::left ? 0 : 1;
    // agent_switch_side is given no side, so both tests must pass first. Drawn with Left (shown 0)
    // and since moved to the right (now 1), a click on Right (value 1) passes the first test and
    // stops at the second.
    if (value == shown || value == now) return;
    ed.agent_switch_side(c);
  });
}

ui::Div permissions_row(Editor& e, Cx& cx) {
  static const char* const words[2] = {"ask", "auto"};
  static const char* const labels[2] = {"Ask", "Auto"};
  return two_track(e, "set-ag-permissions", words, labels, permissions_auto(e.settings.agentPermissions) ? 1 : 0, cx,
                   [](Editor& ed, std::size_t value, Cx&) {
                     const bool automatic = value == 1;
                     // Ask is stored as no value at all, not as the word "ask"; permissions_auto
                     // reads whatever is not "auto" as Ask.
                     ed.settings.agentPermissions = automatic ? std::optional<std::string>("auto") : std::nullopt;
                     ed.save_settings();
                     // The open chat follows at once.
                     if (OpenProject* open = ed.state.open_project(); open && open->agent)
                       open->agent->set_permissions(automatic);
                   });
}

ui::Div code_row(Editor& e, Cx& cx) {
  const std::optional<std::string>& token = e.settings.remoteAccessToken;
  // An empty token counts as not made, the same test token_groups uses, so the Copy button is
  // absent exactly when the well reads "Not made yet".
  const bool made = token && !token->empty();
  ui::Div f = row_frame().child(
      controls::field_well(ui::div().padding_y(5).padding_x(9).child(mono_text(token_groups(token), 11.5f))));
  if (made) {
    // Compared with the token itself rather than kept as a flag, so the label falls back to Copy
    // once the token differs from the copied text.
    const bool copied = e.settings_ui.copied == *token;
    f.child(small_action(e, "set-ct-copy", copied ? "Copied" : "Copy", cx, [](Editor& ed, Cx& c) {
      // The token as it is at the click, which a regenerate since the drawing may have changed.
      if (const std::optional<std::string>& now = ed.settings.remoteAccessToken; now && !now->empty())
        settings_copy(ed, *now, c);
    }));
  }
  // Offered with or without a token.
  f.child(small_action(e, "set-ct-regenerate", "Regenerate", cx,
                       [](Editor& ed, Cx& c) { ed.controllers_regenerate_token(c); }));
  return f;
}

ui::Div pair_row(Editor& e, Cx& cx) {
  const cs::ControllerServer* server = e.controllers.server.get();
  // No server means no code on offer, and an unset network setting counts as off.
  const PairView view =
      pair_view(server ? server->pairing_code() : std::nullopt, e.settings.allowRemotesOnNetwork.value_or(false));
  ui::Div f = ui::div().flex().flex_col().items_end().gap(6).min_w(0);
  if (view.line) f.child(row_frame().child(mono_text(*view.line, 14)));
  if (view.button) {
    f.child(row_frame().child(
        small_action(e, "set-ct-pair", *view.button, cx, [](Editor& ed, Cx& c) { ed.controllers_new_code(c); })));
  } else {
    f.child(row_frame().child(settings_view::status_text("Needs remotes on this network", false)));
  }
  return f;
}

ui::Div connected_row(Editor& e) {
  // Without a server the list is empty, which connected_words turns into "Nothing connected".
  const std::vector<cs::ClientInfo> clients =
      e.controllers.server ? e.controllers.server->clients() : std::vector<cs::ClientInfo>{};
  const std::string words = connected_words(clients);
  // The flag is found by comparing with the exact phrase connected_words returns for no clients,
  // so the two literals must change together.
  return row_frame().child(settings_view::status_text(words, words != "Nothing connected"));
}

}  // namespace

// The match is exact: no value, "Codex" or an unknown word all count as Claude Code.
bool drives_codex(const std::optional<std::string>& driver) { return driver == "codex"; }
bool permissions_auto(const std::optional<std::string>& permissions) { return permissions == "auto"; }
// A variable holding only whitespace does not count as an override, so no chip is drawn for it.
bool model_overridden(const std::optional<std::string>& value) {
  return value && !trim_whitespace_and_newlines(*value).empty();
}

// Shows at most the first 16 characters in groups of four. "abcdefghijklmnopqr" becomes "abcd ·
// efgh · ijkl · mnop …"; a token of exactly 16 characters gets no ellipsis.
std::string token_groups(const std::optional<std::string>& token) {
  if (!token || token->empty()) return "Not made yet";
  // Characters, not bytes: a hand-written token may hold more than ASCII, and no group splits one.
  std::vector<std::string> groups;
  std::size_t characters = 0;
  bool more = false;
  for (std::size_t i = 0; i < token->size(); ++i) {
    const auto byte = static_cast<unsigned char>((*token)[i]);
    // In UTF-8 the later bytes of a character have the form 10xxxxxx. For é (C3 A9), C3 masks to
    // C0 and starts a character, while A9 masks to 80 and joins the one before.
    const bool starts = (byte & 0xC0) != 0x80;
    if (starts) {
      // Tested only when a 17th character starts, so the later bytes of the 16th are still added
      // and the ellipsis appears only if something was left out.
      if (characters == 16) {
        more = true;
        break;
      }
      if (characters % 4 == 0) groups.emplace_back();
      ++characters;
    }
    // A token that begins with a continuation byte has no group yet; the byte is skipped, since
    // back() on an empty vector is undefined.
    if (!groups.empty()) groups.back() += (*token)[i];
  }
  std::string shown;
  for (const std::string& group : groups) {
    if (!shown.empty()) shown += " \u00B7 ";
    shown += group;
  }
  if (more) shown += " \u2026";
  return shown;
}

// Seconds are padded to two digits and minutes are not: 125 gives "2:05 left". There is no hours
// part, so 3600 gives "60:00 left".
std::string pairing_line(std::string_view code, std::uint64_t seconds_left) {
  return fmt::format("{}  ({}:{:02} left)", code, seconds_left / 60, seconds_left % 60);
}

// Line and button are decided separately: the line needs a code, the button needs the network
// setting. A code on offer is therefore still shown with the setting off, just without a button to
// replace it.
PairView pair_view(const std::optional<cs::CodeOnOffer>& code, bool remotes_on_network) {
  PairView view;
  if (code) view.line = pairing_line(code->code.code, code->seconds_left);
  if (remotes_on_network) view.button = code ? "New code" : "Show a code";
  return view;
}

// A server's own port comes first, then a nonzero one from the environment, then the default, so a
// changed variable does not alter what is shown while a server exists.
std::uint16_t shown_port(const cs::ControllerServer* server, std::optional<std::uint16_t> from_environment) {
  if (server) return controllers::first_port(server->bound, server->port);
  if (from_environment && *from_environment != 0) return *from_environment;
  return controllers::kDefaultPort;
}

std::string connected_words(const std::vector<cs::ClientInfo>& clients) {
  std::string words;
  for (const cs::ClientInfo& client : clients) {
    // Skipped before the separator is added, so a client not yet admitted leaves no stray dot. Two
    // admitted clients at one address are listed twice.
    if (!client.admitted) continue;
    if (!words.empty()) words += " \u00B7 ";
    // Remotes give no name of their own: each is named by its address (one on a local socket has none).
    const std::string address = cs::host_of(client.peer);
    words += address.empty() ? std::string("this computer") : address;
  }
  return words.empty() ? std::string("Nothing connected") : words;
}

std::optional<ui::AnyElement> agent_controllers_control(Editor& e, std::string_view key, ui::Window& window, Cx& cx) {
  const auto any = [](ui::Div d) { return std::optional<ui::AnyElement>(ui::AnyElement(std::move(d))); };
  if (key == "ag-driver") return any(driver_row(e, cx));
  if (key == "ag-model") return any(model_row(e, window));
  if (key == "ag-panel") {
    // The panel's own action, which follows the live panel: the switch sends it whatever it showed.
    return any(
        setting_switch(e, "set-ag-panel", e.settings.agentPanel.value_or(false), cx,
                       [](Editor& ed, bool, Cx& c) { (void)perform_action(actions::ToggleAgent{}, ed, nullptr, c); }));
  }
  if (key == "ag-side") return any(side_row(e, cx));
  if (key == "ag-permissions") return any(permissions_row(e, cx));
  if (key == "ct-lan") {
    return any(setting_switch(e, "set-ct-lan", e.settings.allowRemotesOnNetwork.value_or(false), cx,
                              [](Editor& ed, bool next, Cx& c) { ed.controllers_set_lan(next, c); }));
  }
  if (key == "ct-port") {
    ui::Div f = row_frame().child(mono_text(
        fmt::format("{}", shown_port(e.controllers.server.get(), controllers::port_from_environment())), 11.5f));
    // The chip depends on the variable alone, even when the number beside it comes from the
    // server.
    if (settings_view::env_set(kPortVariable)) f.child(settings_view::env_chip(kPortVariable));
    return any(std::move(f));
  }
  if (key == "ct-code") return any(code_row(e, cx));
  if (key == "ct-pair") return any(pair_row(e, cx));
  if (key == "ct-connected") return any(connected_row(e));
  return std::nullopt;
}

}  // namespace corvelin::app::editor
