/*
 * Builds the header column anew from borrowed rows and lanes, and turns clicks on it into edits.
 * track_headers places each laid-out row by scroll and band, hands it to the group or lane
 * builder, and adds the band cover last. Click handlers keep only small values such as a lane
 * index and look up the open project again when they run, since it may have changed after drawing.
 * Collapsing alters the timeline's view state directly, ripple and the hide, mute and lock
 * switches go through Editor::perform, and the zoom and layout buttons run actions.
 */
#include "app/editor/timeline/track_headers.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/listeners.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/timeline/timeline_toolbar.h"
#include "app/editor/widgets/named_mark.h"
#include "app/shell/fonts.h"
#include "app/timeline/edits.h"
#include "app/timeline/timeline.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using Cx = ui::Context<Editor>;
using Weak = ui::WeakEntity<Editor>;

// Indexed by the numeric value of a lane's role, so the order here has to follow that enum. The
// tenth colour also serves any role numbered above 9.
constexpr std::uint32_t kLaneColours[] = {0x3D6FB8, 0x7A6A5C, 0x2F8F9A, 0x8B6FD6, 0xC4962E,
                                          0x5F9F78, 0x4D7E8C, 0x5B8F4F, 0xB56D47, 0xE34611};

struct RippleLook {
  const char* word;
  std::uint32_t text;
  std::uint32_t border;
};

// The off case leaves the switch for the shared return, so a value outside the three modes also
// gets a look instead of running off the end of the function.
RippleLook ripple_look(RippleMode mode) {
  switch (mode) {
    case RippleMode::cut: return {"cut", 0xF3B49E, 0x6A3A28};
    case RippleMode::follow: return {"follow", 0x9FD9D2, 0x2F6A66};
    case RippleMode::off: break;
  }
  return {"off", 0x8A8A8A, 0x222222};
}

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which a plain char can hold.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// NaN and infinities become 0, so a bad layout number puts a row at the top or gives it no height
// rather than reaching the element tree.
float px(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

ui::Div header_row(timeline::Group group, const HeaderInputs& in, float top, const Weak& weak) {
  // Counts the lanes of the model, not the laid-out rows, so the number does not depend on which
  // rows are currently shown.
  const std::size_t count = static_cast<std::size_t>(std::count_if(
      in.lanes->lanes.begin(), in.lanes->lanes.end(), [&](const timeline::Lane& l) { return l.group == group; }));
  // Without a collapsed set the group counts as open.
  const bool collapsed = in.collapsed && in.collapsed->contains(group);
  const std::string name(timeline::group_name(group));
  return ui::div()
      .id(fmt::format("group-{}", name))
      .absolute()
      .left(0)
      .right(0)
      .top(top)
      .h(24)
      .flex()
      .flex_row()
      .items_end()
      .gap(6)
      .padding_x(12)
      .padding_bottom(4)
      .cursor(ui::CursorStyle::pointing_hand)
      .font_family(std::string(fonts::kMonospaceFamily))
      .text_size(9.5f)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(collapsed ? "▸" : "▾"))
      .child(ui::text(upper(name)))
      .child(ui::div().flex_grow())
      .child(ui::text(track_count(count)))
      .on_click(on_editor<ui::ClickEvent>(weak, [group](Editor& e, ui::Window&, Cx& cx) {
        OpenProject* open = e.state.open_project();
        if (!open) return;
        open->timeline.toggle_collapsed(group);
        cx.notify();
      }));
}

template <class F>
ui::Div clicked(ui::Div element, const Weak& weak, F f) {
  return std::move(element).on_click(on_editor<ui::ClickEvent>(weak, std::move(f)));
}

// The lane is captured by index, and the edit is built at click time from the lanes and revision
// of that moment. A click on a row drawn from older lanes therefore acts on whatever lane now has
// that index, and an index past the end sends an empty message through lane_switch.
ui::Div switch_button(std::string id, std::string icon, bool active, std::string tip, std::size_t lane,
                      LaneSwitch which, const Weak& weak) {
  return clicked(lane_button(std::move(id), std::move(icon), active, std::move(tip)), weak,
                 [lane, which](Editor& e, ui::Window&, Cx& cx) {
                   OpenProject* open = e.state.open_project();
                   if (!open || !open->timeline.lanes) return;
                   e.perform(lane_switch(*open->timeline.lanes, lane, which, open->timeline.revision), cx);
                   cx.notify();
                 });
}

// Indexes the lanes without a check, so the caller must have made sure that row.lane is in range
// and that in.lanes is set.
ui::Div lane_row(const timeline::Row& row, const HeaderInputs& in, float top,
                 const std::shared_ptr<drive::NamedMarks>& marks, const Weak& weak) {
  const std::size_t index = row.lane;
  const timeline::Lane& lane = in.lanes->lanes[index];
  // One string serves as the element's id and as its hover group; the button box at the end refers
  // to the same group to appear on hover.
  const std::string name = fmt::format("track-row-{}", index);
  // Clamped to the last palette entry: role 3 takes the fourth colour, role 12 takes the tenth.
  const std::uint32_t colour = kLaneColours[std::min<std::size_t>(static_cast<std::size_t>(lane.role), 9)];
  ui::Div element =
      ui::div()
          .id(name)
          .group(name)
          .absolute()
          .left(0)
          .right(0)
          .top(top)
          .h(px(row.height))
          .flex()
          .flex_row()
          .items_center()
          .gap(6)
          .padding_left(10)
          .padding_right(6)
          .border_bottom(1)
          .border_colour(ui::rgb(0x1C1C1C))
          .text_size(11.5f)
          .text_colour(ui::rgb(0xEDEDED))
          .child(ui::div().size(7).rounded(2).flex_none().bg(ui::rgb(colour)))
          .child(ui::div().flex_grow().flex_shrink().flex_basis(0).min_w(0).child(ui::text(lane.name).truncate()));
  // An empty id marks a lane with no track behind it. Such a lane gets neither a ripple chip nor a
  // lock button, as both would need a track to change.
  const bool shows_track = !lane.id.empty();
  // The sound view puts the lane's note, if it has one, where the ripple chip would be, so the two
  // never show together.
  if (in.sound_view) {
    if (std::optional<std::string> note = lane.sound_note()) {
      element.child(ui::div()
                        .flex_none()
                        .font_family(std::string(fonts::kMonospaceFamily))
                        .text_size(9.5f)
                        .text_colour(ui::rgb(0x8A8A8A))
                        .child(ui::text(std::move(*note))));
    }
  } else if (shows_track) {
    const RippleLook look = ripple_look(lane.ripple);
    element.child(controls::tip(ui::div()
                                    .id(fmt::format("ripple-{}", index))
                                    .flex_none()
                                    .padding_x(5)
                                    .rounded(4)
                                    .border(1)
                                    .border_colour(ui::rgb(look.border))
                                    .font_family(std::string(fonts::kMonospaceFamily))
                                    .text_size(9)
                                    .text_colour(ui::rgb(look.text))
                                    .cursor(ui::CursorStyle::pointing_hand)
                                    .child(ui::text(look.word)),
                                "What ripple edits on other tracks do here: cut, follow, off")
                      .on_click(on_editor<ui::ClickEvent>(weak, [index](Editor& e, ui::Window&, Cx& cx) {
                        // The handler captures the index by value because the lane reference
                        // belongs to this build and may be gone by the time of the click.
                        // cycle_ripple gives back the message that perform carries out.
                        OpenProject* open = e.state.open_project();
                        if (!open) return;
                        e.perform(open->timeline.cycle_ripple(index, cx.app().dispatcher().now()), cx);
                        cx.notify();
                      })));
  }
  // The id has no lane index, unlike the ripple and lock buttons, so the button is found under the
  // same mark wherever the zoom lane sits.
  if (lane.kind == TrackKind::zoom) {
    element.child(clicked(lane_button("auto-zoom", "icons/wand.svg", in.auto_zoom_open,
                                      "Auto Zoom from the clicks in the cursor log  " + key_hint("AutoZoom"))
                              .relative()
                              .child(named_mark("auto-zoom", marks)),
                          weak, [](Editor& e, ui::Window& window, Cx& cx) {
                            (void)perform_action(actions::AutoZoom{}, e, &window, cx);
                          }));
  }
  // A zoom lane gets this button as well as Auto Zoom; a layout lane gets only this one.
  if (lane.kind == TrackKind::zoom || lane.kind == TrackKind::layout) {
    const bool zoom = lane.kind == TrackKind::zoom;
    const char* id = zoom ? "add-zoom" : "add-layout";
    std::string tip = zoom ? "Add a zoom at the playhead  " + key_hint("AddZoom")
                           : "Add a layout change at the playhead  " + key_hint("AddLayout");
    element.child(
        clicked(lane_button(id, "icons/plus.svg", false, std::move(tip)).relative().child(named_mark(id, marks)), weak,
                [zoom](Editor& e, ui::Window& window, Cx& cx) {
                  OpenProject* open = e.state.open_project();
                  if (!open) return;
                  // The stored playhead is brought up to the player's current time before the
                  // action runs, so that the new item lands where playback is now. The order
                  // matters: done afterwards, the action would see the older position. Without a
                  // player the stored playhead stands.
                  if (open->player) {
                    open->timeline.playhead = player::Player::current_time(open->player->transport()).seconds();
                  }
                  if (zoom) {
                    (void)perform_action(actions::AddZoom{}, e, &window, cx);
                  } else {
                    (void)perform_action(actions::AddLayout{}, e, &window, cx);
                  }
                }));
  }
  ui::Div box = ui::div().flex().flex_row().gap(2).flex_none();
  const bool sound = lane.kind == TrackKind::audio;
  if (lane.kind == TrackKind::video || sound) {
    // Sound lanes are muted and video lanes hidden, but both use LaneSwitch::off. The tip names
    // what a click will do, so a muted lane reads "Unmute".
    const bool flag = sound ? lane.muted : lane.hidden;
    box.child(switch_button(fmt::format("off-{}", index), sound ? "icons/volume.svg" : "icons/eye.svg", flag,
                            sound ? (flag ? "Unmute" : "Mute") : (flag ? "Show" : "Hide"), index, LaneSwitch::off,
                            weak));
  }
  if (shows_track) {
    box.child(switch_button(fmt::format("lock-{}", index), "icons/lock.svg", lane.locked,
                            lane.locked ? "Unlock" : "Lock", index, LaneSwitch::lock, weak)
                  .relative()
                  .child(named_mark(fmt::format("lock-{}", index), marks)));
  }
  const bool state_flag = sound ? lane.muted : lane.hidden;
  // With no switch on, the box is transparent until the row is hovered, yet keeps its width so the
  // name does not shift. A lane that is hidden, muted or locked keeps its buttons visible, so its
  // state can be read without hovering.
  if (!state_flag && !lane.locked) {
    box.opacity(0);
    box.group_hover_style(name, ui::StyleRefinement().opacity(1));
  }
  element.child(std::move(box));
  return element;
}

}  // namespace

std::string track_count(std::size_t lanes) {
  return lanes == 1 ? std::string("1 track") : fmt::format("{} tracks", lanes);
}

// The same kind goes to the icon and to the face around it, so both change together when the
// button is active.
ui::Div lane_button(std::string id, std::string icon, bool active, std::string tip) {
  const controls::ControlKind kind = active ? controls::ControlKind::selected : controls::ControlKind::ghost;
  ui::Div button = ui::div()
                       .id(std::move(id))
                       .group(std::string(controls::kBezelGroup))
                       .w(20)
                       .h(20)
                       .flex_none()
                       .rounded(5)
                       .flex()
                       .items_center()
                       .justify_center()
                       .child(controls::face_icon(std::move(icon), kind, std::nullopt).w(12).h(12));
  return controls::tip(controls::face(std::move(button), kind), std::move(tip));
}

// The label and the new value both come from the current flag, so they agree: a muted audio lane
// with LaneSwitch::off gives "Unmute Track" and sets "muted" to false.
timeline::TimelineMsg lane_switch(const timeline::Lanes& lanes, std::size_t lane, LaneSwitch which,
                                  std::int64_t revision) {
  // The range test has to come first, since the id test reads the lane at that index.
  if (lane >= lanes.lanes.size() || lanes.lanes[lane].id.empty()) return timeline::msg::None{};
  const timeline::Lane& l = lanes.lanes[lane];
  timeline::Edit edit;
  if (which == LaneSwitch::lock) {
    edit = timeline::update_track(l.id, l.locked ? "Unlock Track" : "Lock Track", "locked", JSONValue(!l.locked));
  } else if (l.kind == TrackKind::audio) {
    edit = timeline::update_track(l.id, l.muted ? "Unmute Track" : "Mute Track", "muted", JSONValue(!l.muted));
  } else {
    edit = timeline::update_track(l.id, l.hidden ? "Show Track" : "Hide Track", "hidden", JSONValue(!l.hidden));
  }
  // The batch carries the caller's revision as the one it expects, which ties the edit to the
  // state it was computed from.
  return timeline::msg::Edit{edit.batch(revision)};
}

ui::Div track_headers(const HeaderInputs& in, std::shared_ptr<drive::NamedMarks> marks, ui::WeakEntity<Editor> weak) {
  ui::Div column = ui::div()
                       .id("track-headers")
                       .relative()
                       .w(200)
                       .h_full()
                       .flex_none()
                       .overflow_hidden()
                       .bg(ui::rgb(0x0A0A0A))
                       .border_right(1)
                       .border_colour(ui::rgb(0x181818));
  // Without rows or lanes the column still draws its background and band cover.
  if (in.rows && in.lanes) {
    for (const timeline::Row& row : in.rows->rows) {
      // Row positions start below the band. With a band of 54 and a scroll of 10, a row at y 24
      // lands at 68.
      const float top = px(row.y + in.band - in.scroll);
      if (row.header) {
        column.child(header_row(*row.header, in, top, weak));
      } else if (row.lane < in.lanes->lanes.size()) {
        column.child(lane_row(row, in, top, marks, weak));
      }
    }
  }
  ui::Div cover = ui::div()
                      .absolute()
                      .top(0)
                      .left(0)
                      .right(0)
                      .h(px(in.band))
                      .bg(ui::rgb(0x0A0A0A))
                      .border_bottom(1)
                      .border_colour(ui::rgb(0x181818));
  // Only a band taller than the plain 54 has the word lane. Its label starts at 54 and is 30 high,
  // which fills the band of 84 exactly.
  if (in.band > 54) {
    cover.child(ui::div()
                    .absolute()
                    .top(54)
                    .left(0)
                    .right(0)
                    .h(30)
                    .flex()
                    .flex_row()
                    .items_center()
                    .padding_left(10)
                    .text_size(11.5f)
                    .text_colour(ui::rgb(0xA1A1A1))
                    .child(ui::text("Transcript")));
  }
  // Added after the rows so that it paints over them. With a band of 54 and a scroll of 30, the
  // row at y 0 has its top at 24, behind the cover.
  column.child(std::move(cover));
  return column;
}

}  // namespace corvelin::app::editor
