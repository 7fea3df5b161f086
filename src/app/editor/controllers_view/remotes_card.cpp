// The Remotes card: the server's status with its network switch, the three device tiles, the set-up panel of
// the chosen device, and the remotes, notes and last command under it. It reads the controllers state and the
// server as they are at each draw; its clicks call the controllers' operations or flip its two view fields.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controllers/annotation.h"
#include "app/controllers/connection_caps.h"
#include "app/controllers/controller_server.h"
#include "app/controllers/controllers_ui.h"
#include "app/controls/buttons.h"
#include "app/controls/popovers.h"
#include "app/controls/switches.h"
#include "app/editor/controllers_view/controllers_view.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/widgets/named_mark.h"
#include "app/library/settings.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {

// Named, so that the unity batches of the library do not mix these helpers with other files'.
namespace remotes_card_parts {

namespace cs = controllers::server;
using controllers::ControllerDevice;
using Cx = ui::Context<Editor>;

// Green marks a listening server and a connected or paired device; kGrey is for the other states,
// apart from a failed listen, which has its own colour.
constexpr std::uint32_t kGreen = 0x2FD17A;
constexpr std::uint32_t kGrey = 0x4A4A4A;
constexpr std::string_view kMono = "Sometype Mono";

// Returns the element itself, so callers can go on styling it, as with flex_none() where a label
// must keep its width in a row.
ui::Div muted(std::string text) {
  return ui::div().text_size(11.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(std::move(text)));
}

// The room's untitled section box.
ui::Div section_box() {
  return ui::div()
      .flex()
      .flex_col()
      .gap(10)
      .padding(12)
      .rounded(12)
      .bg(ui::rgb(0x121212))
      .border(1)
      .border_colour(ui::rgb(0x1C1C1C));
}

// Hangs a named mark, tied to the editor's marks, inside the element and gives the element back.
// Wrapping happens in place, usually around clicking(), with the element's own id as the name.
ui::Div marked(ui::Div element, const std::string& name, const Editor& e) {
  return element.child(named_mark(name, e.marks));
}

// The handler holds the editor weakly, so an element left over from an earlier draw does not keep
// it alive. The callback gets the editor, the window and the context, and must ask for a redraw
// itself unless the operation it calls is given the context.
template <class F>
ui::Div clicking(ui::Div element, const ui::WeakEntity<Editor>& editor, F f) {
  element.on_click(on_editor<ui::ClickEvent>(editor, std::move(f)));
  return element;
}

// What one draw reads of the server and host.
struct Seen {
  std::vector<cs::ClientInfo> clients;
  // Empty when no code is on offer, and also when there is no server to offer one.
  std::optional<cs::CodeOnOffer> code;
  std::size_t admitted = 0;
  // The setting as saved, not what the server is bound to; the status line reads the server's own
  // address for that.
  bool network = false;
  bool deck = false;
  bool paired = false;
};

// Read once per draw and handed to the sections, so that the tiles, the steps and the client lines
// agree with each other within one draw.
Seen seen(const Editor& e) {
  Seen s;
  // Taken before the check for a server, so the network switch shows its true position while
  // nothing is listening.
  s.network = e.settings.allowRemotesOnNetwork.value_or(false);
  if (!e.controllers.server) return s;
  s.clients = e.controllers.server->clients();
  s.code = e.controllers.server->pairing_code();
  s.admitted = e.controllers.server->shared->admitted_ids().size();
  for (const cs::ClientInfo& client : s.clients) {
    // The deck flag goes by where a client runs and whether it is admitted: one admitted client on
    // this computer turns the Stream Deck tile green. A client on the network, or one still
    // waiting for its code, does not. The paired flag looks at pairing alone.
    if (client.local && client.admitted) s.deck = true;
    if (client.paired) s.paired = true;
  }
  return s;
}

// Shows one of three states. A server gives "Ready" with its port and reach; no server but a
// listen error gives "Not listening" with the error's text; neither gives "Off" with an empty
// detail line.
ui::Div status_section(const Editor& e, const Seen& s, const ui::WeakEntity<Editor>& editor) {
  std::string word = "Off";
  std::uint32_t colour = kGrey;
  std::string detail;
  // The server is asked first, so an error kept from an earlier try is not shown while one is
  // listening.
  if (const cs::ControllerServer* server = e.controllers.server.get()) {
    word = "Ready";
    colour = kGreen;
    detail = fmt::format("port {} · {}{}", controllers::first_port(server->bound, server->port),
                         controllers::reaches_network(server->bound) ? "this network" : "this computer only",
                         server->advertisement ? " · Bonjour" : "");
  } else if (e.controllers.listen_error) {
    word = "Not listening";
    colour = 0xD9A48F;
    detail = *e.controllers.listen_error;
  }
  ui::Div row =
      ui::div()
          .id("ctl-status-row")
          .relative()
          .flex()
          .flex_row()
          .items_center()
          .gap(10)
          .child(ui::div().flex_none().w(9).h(9).rounded(4.5f).bg(ui::rgb(colour)))
          .child(
              ui::div()
                  .flex()
                  .flex_col()
                  .flex_grow()
                  .min_w(0)
                  .gap(2)
                  .child(ui::div().text_size(13).font_weight(600).text_colour(ui::rgb(0xEDEDED)).child(ui::text(word)))
                  .child(ui::div()
                             .text_size(10.5f)
                             .font_family(std::string(kMono))
                             .text_colour(ui::rgb(0xA1A1A1))
                             .truncate()
                             .child(ui::text(detail))))
          .child(muted(fmt::format("{} connected", s.admitted)).flex_none());
  ui::Div box = section_box().child(marked(std::move(row), "ctl-status", e));
  // "Try again" belongs to a failed listen. In the "Off" state nothing has failed, so no button is
  // drawn.
  if (!e.controllers.server && e.controllers.listen_error) {
    // The button sits in a row of its own because the box is a column, which would stretch it to
    // the full width.
    box.child(ui::div().flex().flex_row().child(
        marked(clicking(controls::secondary_button("ctl-retry", "Try again", std::nullopt), editor,
                        [](Editor& ed, ui::Window&, Cx& cx) {
                          // controllers_listen is not given the context, so the handler asks for
                          // the redraw that shows the outcome.
                          ed.controllers_listen();
                          cx.notify();
                        }),
               "ctl-retry", e)));
  }
  box.child(ui::div().h(1).w_full().bg(ui::rgb(0x181818)));
  // The handler below keeps this value as it was drawn and asks for its opposite. Two clicks on
  // the same draw therefore ask for the same position, where a flip of the live setting would undo
  // itself.
  const bool on = s.network;
  box.child(
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(10)
          .child(ui::div()
                     .flex()
                     .flex_col()
                     .flex_grow()
                     .gap(2)
                     .child(ui::div()
                                .text_size(12.5f)
                                .text_colour(ui::rgb(0xEDEDED))
                                .child(ui::text("Remotes on this network")))
                     .child(muted(on ? "Other devices on your Wi-Fi can connect" : "Off: only apps on this computer")))
          .child(marked(clicking(controls::switch_("ctl-lan", on, std::nullopt), editor,
                                 [on](Editor& ed, ui::Window&, Cx& cx) { ed.controllers_set_lan(!on, cx); }),
                        "ctl-lan", e)));
  return box;
}

// The id serves twice, as the element's id and as the name of its mark. Tiles are drawn in the
// order of the table below.
struct Tile {
  ControllerDevice kind;
  const char* id;
  const char* name;
};
constexpr Tile kTiles[] = {{ControllerDevice::stream_deck, "ctl-device-deck", "Stream Deck"},
                           {ControllerDevice::pedals, "ctl-device-pedals", "Pedals"},
                           {ControllerDevice::ipad, "ctl-device-ipad", "iPad"}};

ui::Div devices(const Editor& e, const Seen& s, const ui::WeakEntity<Editor>& editor) {
  ui::Div block = ui::div().flex().flex_col().gap(6).child(ui::div()
                                                               .text_size(10)
                                                               .font_family(std::string(kMono))
                                                               .text_colour(ui::rgb(0x8A8A8A))
                                                               .child(ui::text("DEVICES")));
  for (const Tile& tile : kTiles) {
    std::string status;
    bool green = false;
    // The light and the words are chosen together for each device, and green stays false unless a
    // case sets it.
    switch (tile.kind) {
      case ControllerDevice::stream_deck:
        green = s.deck;
        status = s.deck ? "Connected" : "Not connected";
        break;
      // Pedals have no connection of their own to report, so their light stays grey whatever is
      // connected.
      case ControllerDevice::pedals: status = "Through the Stream Deck plugin"; break;
      case ControllerDevice::ipad:
        green = s.paired;
        // Paired is tested first and wins even with the network switch off. Unpaired, the switch
        // decides: on gives "Not paired", off gives "Needs remotes on this network", which names
        // the thing to do next.
        status = s.paired ? "Paired" : s.network ? "Not paired" : "Needs remotes on this network";
        break;
    }
    ui::Div inner =
        ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(12)
            .child(controllers_view::device_art(tile.kind))
            .child(ui::div()
                       .flex()
                       .flex_col()
                       .gap(3)
                       .child(ui::div()
                                  .text_size(13)
                                  .font_weight(600)
                                  .text_colour(ui::rgb(0xEDEDED))
                                  .child(ui::text(tile.name)))
                       .child(controls::status_line(ui::rgb(green ? kGreen : kGrey), status).text_size(11.5f)));
    // Copied for the click handler, which runs long after this loop has ended.
    const ControllerDevice kind = tile.kind;
    block.child(marked(
        clicking(controls::tile(tile.id, e.controllers.selected_device == kind, std::nullopt).child(std::move(inner)),
                 editor,
                 [kind](Editor& ed, ui::Window&, Cx& cx) {
                   ed.controllers.selected_device = kind;
                   cx.notify();
                 }),
        tile.id, e));
  }
  return block;
}

// Both steps take their first flag from the same fact, a connected deck. Nothing here can tell
// that the plugin is installed before it connects, so step 1 and step 2 change together, and until
// then step 2 is the one singled out.
ui::Div deck_panel(const Editor& e, const Seen& s, const ui::WeakEntity<Editor>& editor) {
  ui::Div panel = ui::div().flex().flex_col().gap(14);
  panel.child(controllers_view::step_view(1, s.deck, false, "Install the Scrivala plugin",
                                          "From the Stream Deck app's Marketplace."));
  panel.child(controllers_view::step_view(2, s.deck, !s.deck, "Drag a Nimbrello action onto a key",
                                          "It finds this computer on its own. Nothing to type."));
  // The fold's state lives in the editor and not in the panel, which is built anew at each draw
  // and would forget it.
  const bool open = e.controllers.code_fold_open;
  panel.child(marked(
      clicking(ui::div()
                   .id("ctl-code-fold")
                   .relative()
                   .flex()
                   .flex_row()
                   .items_center()
                   .gap(6)
                   .cursor(ui::CursorStyle::pointing_hand)
                   .text_size(12)
                   .text_colour(ui::rgb(0xA1A1A1))
                   .hover_style(ui::StyleRefinement().text_colour(ui::rgb(0xEDEDED)))
                   .child(controls::icon(open ? "icons/chevron-down.svg" : "icons/chevron-right.svg", ui::rgb(0x4D4D4D))
                              .w(13)
                              .h(13))
                   .child(ui::text("Connection code, for apps on other computers")),
               editor,
               [](Editor& ed, ui::Window&, Cx& cx) {
                 ed.controllers.code_fold_open = !ed.controllers.code_fold_open;
                 cx.notify();
               }),
      "ctl-code-fold", e));
  // The code and its button are built only while the fold is open, so a closed fold does not have
  // the code in the element tree at all.
  if (open) {
    // The code is the person's to copy: it is shown here and nowhere else.
    const std::string code = e.settings.remoteAccessToken.value_or("—");
    panel.child(section_box().child(
        ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(10)
            .child(ui::div()
                       .flex_grow()
                       .min_w(0)
                       .text_size(11.5f)
                       .font_family(std::string(kMono))
                       .text_colour(ui::rgb(0xEDEDED))
                       .truncate()
                       .child(ui::text(code)))
            .child(marked(
                clicking(controls::tip(controls::secondary_button("ctl-token-regenerate", "New code", std::nullopt),
                                       "Disconnects anything using the old code"),
                         editor, [](Editor& ed, ui::Window&, Cx& cx) { ed.controllers_regenerate_token(cx); }),
                "ctl-token-regenerate", e))));
  }
  return panel;
}

// A fixed picture that reads nothing from the editor, which is why it takes no arguments and has
// no clicks.
ui::Div pedals_panel() {
  struct Figure {
    const char* label;
    const char* role;
    // The middle pedal is drawn taller, 40 against 34; the row lines the figures up at their
    // bottom edge, so the difference shows at the top.
    float height;
  };
  constexpr Figure kFigures[] = {{"Left", "Scroll back", 34},
                                 {"Middle", "Hold to scroll, tap to play or pause", 40},
                                 {"Right", "Scroll forward", 34}};
  ui::Div row = ui::div().flex().flex_row().items_end().gap(8).w_full();
  for (const Figure& f : kFigures) {
    row.child(
        ui::div()
            .flex()
            .flex_col()
            .items_center()
            .gap(6)
            .flex_1()
            .min_w(0)
            .child(
                ui::div().w(54).h(f.height).rounded(8).bg(ui::rgb(0x2A2A2A)).border(1).border_colour(ui::rgb(0x111111)))
            .child(ui::div().text_size(12).text_colour(ui::rgb(0xEDEDED)).child(ui::text(f.label)))
            .child(ui::div().text_size(10.5f).text_colour(ui::rgb(0xA1A1A1)).text_center().child(ui::text(f.role))));
  }
  return ui::div()
      .flex()
      .flex_col()
      .gap(14)
      .child(muted("Three pedals through the Stream Deck plugin."))
      .child(std::move(row));
}

// A connected iPad and visible ink are separate facts, so there are four sentences. Ink can
// outlast the connection, and a connection can be without ink when there is no display. The
// screen's name is used only in the two cases where ink shows.
std::string drawing_line(const controllers::annotation::AnnotationHost& host, const std::string& shown_on) {
  const bool drawing = host.connection().has_value();
  const bool ink = host.overlay.shown;
  if (drawing && ink) return fmt::format("An iPad is drawing on {}.", shown_on);
  if (drawing) return "An iPad is drawing; its ink can't be shown (no display).";
  if (ink) return fmt::format("Ink is showing on {}.", shown_on);
  return "No iPad is drawing.";
}

std::string preview_line(const controllers::annotation::AnnotationHost& host) {
  using P = controllers::annotation::PreviewState;
  // Kept as a local copy for the whole function: the sentence of a failure is read through a
  // pointer into it.
  const P state = host.preview_state();
  if (std::holds_alternative<P::Starting>(state.value)) return "Preview to the iPad: starting…";
  if (std::holds_alternative<P::On>(state.value)) {
    // The counts are asked for only while the preview is on. With 120 sent and 4 skipped the line
    // ends "on (120 frames sent, 4 skipped)."
    const auto counts = host.preview_counts();
    return fmt::format("Preview to the iPad: on ({} frames sent, {} skipped).", counts.sent, counts.skipped);
  }
  if (std::holds_alternative<P::Paused>(state.value))
    return "Preview to the iPad: paused (the iPad left Annotate; the ink stays).";
  if (const auto* failed = std::get_if<P::Failed>(&state.value))
    return fmt::format("Preview to the iPad: stopped ({}).", failed->sentence);
  // What remains after the four states above is a preview that is off.
  return "Preview to the iPad: off.";
}

// Takes the editor as non-const because it may fill the list of screens while drawing. The steps
// follow two facts. With the network off and nothing paired, step 1 is singled out; with the
// network on, step 2 is; once a client is paired, neither step 2 nor step 3 is singled out.
ui::Div ipad_panel(Editor& e, const Seen& s, const ui::WeakEntity<Editor>& editor) {
  ui::Div panel = ui::div().flex().flex_col().gap(14);
  panel.child(controllers_view::step_view(1, s.network, !s.network, "Let remotes on this network connect",
                                          "The iPad talks to this computer over your Wi-Fi."));
  panel.child(controllers_view::step_view(2, s.paired, s.network && !s.paired, "Show a code, type it on the iPad",
                                          "In the Scrivala app: Settings › Pair. It works once, within ten minutes."));
  ui::Div row = ui::div().flex().flex_row().flex_wrap().items_center().gap(10).padding_left(34);
  // Shared by both forms of the button below, which also share one id and one mark, so to the rest
  // of the program it is the same button whether or not a code is showing.
  const auto new_code = [](Editor& ed, ui::Window&, Cx& cx) { ed.controllers_new_code(cx); };
  // With a code on offer the code, its remaining time and "New code" are shown; without one, a
  // single button asks for it. With the network off the button is dimmed by opacity alone: its
  // handler is still attached, so a click reaches controllers_new_code either way.
  if (s.code) {
    row.child(marked(ui::div()
                         .text_size(20)
                         .font_family(std::string(kMono))
                         .text_colour(ui::rgb(0xEDEDED))
                         .child(ui::text(s.code->code.code)),
                     "ctl-pair-code-shown", e));
    // The seconds were read at the start of this draw, so the text moves on only when the card is
    // drawn again.
    row.child(muted(controllers::code_time_left(s.code->seconds_left)).flex_none().no_wrap());
    row.child(marked(
        clicking(
            controls::secondary_button("ctl-pair-code", "New code", std::nullopt).opacity(s.network ? 1.0f : 0.45f),
            editor, new_code),
        "ctl-pair-code", e));
  } else {
    ui::Div button = s.network ? controls::primary_button("ctl-pair-code", "Show a code", std::nullopt)
                               : controls::secondary_button("ctl-pair-code", "Show a code", std::nullopt);
    row.child(
        marked(clicking(std::move(button).opacity(s.network ? 1.0f : 0.45f), editor, new_code), "ctl-pair-code", e));
  }
  panel.child(std::move(row));
  panel.child(controllers_view::step_view(3, s.paired, false, "Paired",
                                          s.paired ? "It mirrors the prompter and can draw." : "Waiting"));

  // The screens are read once and then kept, so that a redraw does not ask the system each time.
  // An empty list is asked for again at the next draw, and draw_on() reads it afresh at every
  // click. read_screens, when set, takes the place of the system's list.
  if (e.controllers.screens.empty()) {
    e.controllers.screens =
        e.controllers.read_screens ? e.controllers.read_screens() : controllers_view::draw_screens();
  }
  const std::optional<controllers::DrawScreen> target = e.annotation_target();
  const std::string target_name = target ? target->name : "the main screen";
  const controllers::annotation::AnnotationHost* host = e.controllers.host.get();
  // Without a host there is no drawing to report or stop, so the panel ends after the three steps.
  if (!host) return panel;
  // Where the ink is and where it should go next can differ. With ink on "Front" and the choice
  // moved to "Side", the sentence names Front while the button names Side. The target's name stays
  // as the fallback when nothing is shown or the shown screen is not in the list.
  std::string shown_on = target_name;
  if (host->overlay.shown_screen) {
    for (const controllers::DrawScreen& screen : e.controllers.screens)
      if (screen.id == *host->overlay.shown_screen) shown_on = screen.name;
  }
  // Either fact is enough to make "Stop drawing" look usable, since ink may remain after the iPad
  // has gone. It changes the opacity only; the click works regardless.
  const bool active = host->connection().has_value() || host->overlay.shown;
  panel.child(
      ui::div()
          .flex()
          .flex_col()
          .gap(8)
          .child(marked(
              ui::div().text_size(12.5f).text_colour(ui::rgb(0xEDEDED)).child(ui::text(drawing_line(*host, shown_on))),
              "ctl-drawing", e))
          .child(marked(ui::div().text_size(12).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(preview_line(*host))),
                        "ctl-drawing-preview", e))
          .child(
              ui::div()
                  .flex()
                  .flex_row()
                  .gap(8)
                  .child(marked(
                      clicking(controls::secondary_button("ctl-draw-on", fmt::format("Draw on: {}", target_name),
                                                          std::nullopt),
                               editor, [](Editor& ed, ui::Window&, Cx& cx) { controllers_view::draw_on(ed, cx); }),
                      "ctl-draw-on", e))
                  .child(marked(
                      clicking(controls::secondary_button("ctl-stop-drawing", "Stop drawing", std::nullopt)
                                   .opacity(active ? 1.0f : 0.45f),
                               editor, [](Editor& ed, ui::Window&, Cx& cx) { controllers_view::stop_drawing(ed, cx); }),
                      "ctl-stop-drawing", e)))
          .child(ui::div()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(6)
                     .child(ui::div()
                                .text_size(12)
                                .text_colour(ui::rgb(0xA1A1A1))
                                .child(ui::text("The ink is in the recording.")))
                     .child(controls::info_tip("ctl-drawing-info",
                                               "The iPad's ink shows on that screen, over everything, and is in the "
                                               "screen recording; the iPad sees the screen without it."))));
  return panel;
}

}  // namespace remotes_card_parts

namespace card_parts = remotes_card_parts;

// Takes one reading of the server and builds the card from it, top to bottom: status, tiles, the
// panel of the selected device, then the small lines. Handlers get the editor as a weak entity,
// because they outlive this call.
ui::AnyElement Editor::controllers_card(ui::Context<Editor>& cx) {
  const ui::WeakEntity<Editor> editor = cx.weak_entity();
  const card_parts::Seen s = card_parts::seen(*this);
  ui::Div card = ui::div().flex().flex_col().gap(12).w_full();
  card.child(card_parts::status_section(*this, s, editor));
  card.child(card_parts::devices(*this, s, editor));
  // One panel is built per draw; a tile's click changes selected_device and the redraw it asks for
  // brings the other panel in.
  switch (controllers.selected_device) {
    case card_parts::ControllerDevice::stream_deck: card.child(card_parts::deck_panel(*this, s, editor)); break;
    case card_parts::ControllerDevice::pedals: card.child(card_parts::pedals_panel()); break;
    case card_parts::ControllerDevice::ipad: card.child(card_parts::ipad_panel(*this, s, editor)); break;
  }
  ui::Div lines = ui::div().flex().flex_col().gap(4);
  // One line per client, including those not yet admitted. A client on the network that has not
  // been let in reads "network · waiting for its code" after its host.
  for (const card_parts::cs::ClientInfo& client : s.clients) {
    lines.child(card_parts::muted(
        fmt::format("{} · {} · {}{}", card_parts::cs::host_of(client.peer), client.local ? "this computer" : "network",
                    client.admitted ? "connected" : "waiting for its code", client.paired ? " · paired" : "")));
  }
  for (const std::string& note : controllers.notes) lines.child(card_parts::muted(note));
  // After a speed_up from 1 this reads "Last: speed_up → speed 1.25x". Before the first command
  // there is no line.
  if (controllers.last_line) lines.child(card_parts::muted(fmt::format("Last: {}", *controllers.last_line)));
  card.child(std::move(lines));
  return ui::AnyElement(std::move(card));
}

}  // namespace corvelin::app::editor

namespace corvelin::app::editor::controllers_view {

// Moves the drawing to the next screen in the list and goes round at the end, so repeated clicks
// visit them in turn. The choice is saved and also passed to a running host.
void draw_on(Editor& e, ui::Context<Editor>& cx) {
  // Read again at each click, so a screen plugged in or taken away since the last draw is
  // accounted for.
  e.controllers.screens = e.controllers.read_screens ? e.controllers.read_screens() : controllers_view::draw_screens();
  // A reference into the controllers' state, used down to the last lines, so nothing in between
  // may refill the list.
  const std::vector<controllers::DrawScreen>& screens = e.controllers.screens;
  // With no screens the remainder below would divide by zero. The saved choice is left as it is.
  if (screens.empty()) return;
  const std::optional<controllers::DrawScreen> target = e.annotation_target();
  // The default when there is no target or it is not in the list: the second screen, or the first
  // if there is just one, as 1 % 1 is 0.
  std::size_t next = 1 % screens.size();
  if (target) {
    const auto at = std::find(screens.begin(), screens.end(), *target);
    // One past the current screen, wrapped: of two screens, the one at 0 leads to 1, and the one
    // at 1 leads to 2 % 2, which is 0.
    if (at != screens.end()) next = (static_cast<std::size_t>(at - screens.begin()) + 1) % screens.size();
  }
  e.settings.annotationDisplayID = screens[next].id;
  e.save_settings();
  // The overlay keeps its own preference, so the saved setting alone would not reach a host that
  // already exists.
  if (e.controllers.host) e.controllers.host->overlay.preferred_screen = screens[next].id;
  cx.notify();
}

// Ends the drawing from this computer's side, whichever iPad holds it, unlike annotation_stop,
// which is refused to a remote that is not drawing.
void stop_drawing(Editor& e, ui::Context<Editor>& cx) {
  const std::optional<controllers::DrawScreen> target = e.annotation_target();
  if (controllers::annotation::AnnotationHost* host = e.controllers.host.get()) {
    // The preference is set again from the current target, or cleared when there is none, before
    // the host is told to stop.
    host->overlay.preferred_screen = target ? std::optional(target->id) : std::nullopt;
    controllers::annotation::AnnotationContext context;
    if (target) context.display = controllers::annotation::AnnotationContext::Display{target->id, target->name};
    // Events from the stop go back into the editor through controllers_do. The sink refers to the
    // editor directly, so it must not be called after the editor is gone.
    context.sink = [&e](corvelin::record::AnnotationEvent event) { e.controllers_do(std::move(event)); };
    host->operator_stop(context);
  }
  cx.notify();
}

}  // namespace corvelin::app::editor::controllers_view
