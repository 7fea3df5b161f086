// The transport row under the picture, in every mode: back 5 s, play or pause, forward 5 s, the playhead's
// timecode against the length, the title-safe switch of the Graphics mode, and the picture's size and
// rate. It is the transport bar of the main window too: one row, built here once.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/viewer/playback_steps.h"
#include "app/editor/viewer/viewer_texts.h"
#include "app/shell/model/transport_keys.h"
#include "core/model/project.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using controls::ControlKind;

// Passed to both icon_square and face, so the two calls agree on the kind.
constexpr ControlKind kTransportFace = ControlKind::ghost;

// The id is copied into icon_square because marked needs it again afterwards; the icon and tooltip
// are used once and moved.
ui::Div square_button(const Editor& e, std::string id, std::string icon, std::string tooltip) {
  ui::Div square =
      controls::face(controls::icon_square(id, std::move(icon), kTransportFace, std::nullopt), kTransportFace);
  square = controls::tip(std::move(square), std::move(tooltip));
  return marked(std::move(square.relative()), id, e);
}

ui::StyleRefinement white_over() {
  ui::StyleRefinement over;
  over.bg(ui::rgb(0xFFFFFF));
  return over;
}

// What the row shows of the player, read once per build. The defaults, empty texts and not
// playing, stand for a project without a player or no project at all.
struct RowTexts {
  std::string now;
  std::string length;
  std::string description;
  bool playing = false;
};

// Without a snapshot the timecodes and the description fall back to a default FrameRate. A
// transport that is playing at rate 0 stands still, so it counts as paused here; play_pause uses
// the same test, which keeps the icon in step with what a click does.
RowTexts row_texts(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  if (!open || !open->player) return {};
  const playback::Transport& transport = open->player->transport();
  const FrameRate rate = open->snapshot ? open->snapshot->settings.frameRate : FrameRate{};
  const auto [width, height] = open->player->composition()->size;
  return {transport_keys::timecode(player::Player::current_time(transport), rate),
          transport_keys::timecode(open->player->composition()->duration, rate),
          picture_description(width, height, rate), transport.playing() && transport.rate() != 0};
}

}  // namespace

// Reads the position once, writes it to the playhead cell and the player's stored playhead, then
// seeks from that same value. Both playheads therefore hold the position from before the skip
// until present_picture writes them again on a later build. Does nothing without a player.
void Editor::skip(bool forward, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->player) return;
  playback::Transport& transport = open->player->transport();
  const Time position = player::Player::current_time(transport);
  *open->playhead_cell = position;
  open->player->playhead()->store(position.flicks);
  // A negative duration is raised to 0 before the frame lookup. The result caps a forward skip:
  // from 18 s in a 20 s composition it lands on this time, not on 23 s.
  const Time last = transport.picture().frame_time(std::max(open->player->composition()->duration, Time{}));
  transport.seek(forward ? skip_forward(position, last) : skip_back(position));
  cx.notify();
}

// Pausing sets the rate to 0 through play_at, and resuming sets it to 1. The earlier rate is not
// kept: a transport running at 2 goes to 0 on the first press and to 1 on the second.
void Editor::play_pause(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->player) return;
  playback::Transport& transport = open->player->transport();
  const Time position = player::Player::current_time(transport);
  *open->playhead_cell = position;
  open->player->playhead()->store(position.flicks);
  const bool running = transport.playing() && transport.rate() != 0;
  transport.play_at(running ? 0.0 : 1.0);
  cx.notify();
}

// The texts are taken once at the top, so the icon, the tooltip and the time describe the same
// moment. viewer_panel calls this after present_picture, so a pending start carried out in that
// build comes before the texts are read.
ui::AnyElement Editor::transport_bar(ui::Window&, ui::Context<Editor>& cx) {
  const RowTexts texts = row_texts(*this);
  // The click handlers hold the editor weakly and are handed it when they run, so none of them
  // captures this.
  const auto weak = cx.weak_entity();

  ui::Div back = square_button(*this, "transport-back", "icons/back-5.svg", "Back 5 s");
  back.on_click(
      on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.skip(false, c); }));
  ui::Div forward = square_button(*this, "transport-forward", "icons/forward-5.svg", "Forward 5 s");
  forward.on_click(
      on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.skip(true, c); }));

  // The radius is far more than half of the 34 px side, which makes the button a circle.
  ui::Div play = ui::div()
                     .id("play")
                     .relative()
                     .w(34)
                     .h(34)
                     .flex_none()
                     .rounded(9999)
                     .bg(ui::rgb(0xEDEDED))
                     .hover_style(white_over())
                     .flex()
                     .items_center()
                     .justify_center()
                     .cursor(ui::CursorStyle::pointing_hand)
                     .child(controls::icon(texts.playing ? "icons/pause.svg" : "icons/play.svg", ui::rgb(0x111111)));
  play.on_click(
      on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.play_pause(c); }));
  play = marked(controls::tip(std::move(play), texts.playing ? "Pause  Space" : "Play  Space"), "play", *this);

  // The slash is left out when both texts are empty, otherwise a row without a player would show a
  // lone " / ".
  ui::Div time =
      ui::div()
          .flex()
          .flex_row()
          .items_end()
          .margin_left(8)
          .font_family("Sometype Mono")
          .text_size(12)
          .child(ui::div().text_colour(ui::rgb(0xEDEDED)).child(ui::text(texts.now)))
          .child(ui::div()
                     .text_colour(ui::rgb(0x707070))
                     .child(ui::text(texts.now.empty() && texts.length.empty() ? std::string()
                                                                               : fmt::format(" / {}", texts.length))));

  // The last child is an empty box that takes up the spare width, so whatever is added after it
  // sits at the right end.
  ui::Div row = ui::div()
                    .id("transport-row")
                    .flex()
                    .flex_row()
                    .flex_none()
                    .h(46)
                    .items_center()
                    .gap(6)
                    .padding_x(12)
                    .border_top(1)
                    .border_colour(ui::rgb(0x181818))
                    .child(std::move(back))
                    .child(std::move(play))
                    .child(std::move(forward))
                    .child(std::move(time))
                    .child(ui::div().flex_grow().flex_shrink().flex_basis(0));
  // Added after the spacer and before the description, so switching to or from the Graphics mode
  // leaves the transport buttons where they are.
  if (mode == Mode::graphics) {
    ui::Div guides =
        controls::bar_icon("canvas-guides", "icons/guides.svg", viewer.title_safe, "Title-safe guides", 28, 28);
    guides.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      // The flag lives in the editor's viewer state, not in the button; the notify brings a
      // rebuild, in which bar_icon is given the new value.
      ed.viewer.title_safe = !ed.viewer.title_safe;
      c.notify();
    }));
    row.child(marked(std::move(guides), "canvas-guides", *this));
  }
  row.child(ui::div()
                .font_family("Sometype Mono")
                .text_size(11)
                .text_colour(ui::rgb(0x8A8A8A))
                .child(ui::text(texts.description)));
  return ui::AnyElement(std::move(row));
}

}  // namespace corvelin::app::editor
