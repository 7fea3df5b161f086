/*
 * Turns mouse, wheel, pinch and zoom-slider input over the timeline into changes of the open
 * project's viewport, clip selection, running gesture and transcript selection, then asks for a
 * frame through cx.notify(). The viewport helpers do plain arithmetic on a Viewport, and the event
 * handlers feed them positions relative to the panel's surface. Handlers that zoom, scroll or
 * press call size_to_surface first, because the arithmetic needs the current width and height. A
 * drag spans several events: the press records it in word_press, slider_drag or the timeline's
 * gesture, moves advance it, and the release, or a move without the button held, ends it.
 */
#include "app/editor/timeline/timeline_input.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/render_queue_view.h"
#include "app/timeline/timeline.h"
#include "app/transcript/pane.h"
#include "app/transcript/status.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Cx = ui::Context<Editor>;

// Upper end of the zoom slider in pixels per second; the lower end is the zoom that fits the whole
// timeline.
constexpr double kMostZoom = 240;
// Word boxes are drawn at 5/6 of the width measured at 12 px.
constexpr double kWordScale = 0.8333333333333334;
// Hit width in pixels given to very short words, so they can still be hovered and double-clicked.
constexpr double kLeastDrawnWord = 4;

Instant now_of(Cx& cx) { return cx.app().dispatcher().now(); }

bool contains(const ui::Bounds& b, double x, double y) {
  return x >= b.origin.x && x < b.right() && y >= b.origin.y && y < b.bottom();
}

// The view's horizontal start kept within 0..E - width / z.
void set_start(timeline::Viewport& view, double start) {
  // With a span of 60 s, a width of 600 px and 20 px per second, the last start is 30 s. When
  // everything fits, this value is negative, so the lower bound has to be applied last; std::clamp
  // would be undefined with its limits reversed.
  const double last = view.span() - view.width / view.pps();
  view.from = std::max(std::min(start, last), 0.0);
}

// The last word starting at or before t.
std::optional<std::size_t> word_at_time(const transcript::Words& words, double t) {
  // Needs starts in ascending order. For starts 0.5, 1.2, 1.2 a time of 1.2 gives index 2, the
  // later of the equal ones, and 0.3 gives nothing.
  const auto after = std::upper_bound(words.starts.begin(), words.starts.end(), t);
  if (after == words.starts.begin()) return std::nullopt;
  return static_cast<std::size_t>(after - words.starts.begin() - 1);
}

// Ends a word drag: a press that never moved seeks the transport to the word.
void end_word_press(Editor& e, OpenProject* open) {
  // Cleared before the project check, so a drag also ends when its project has gone.
  e.timeline_panel_state.word_press = WordPress::none;
  if (!open) return;
  const transcript::Press press = std::exchange(open->transcript.pointer, transcript::Press{});
  // A press that became a selection has state selecting and leaves the playhead alone.
  if (press.state != transcript::PressState::pressed || !open->transcript.words) return;
  const auto& words = open->transcript.words->words;
  // The anchor is checked against the current words, since the list may have changed while the
  // button was down.
  if (press.anchor < words.size() && open->player) open->player->transport().seek(words[press.anchor].start);
}

}  // namespace

// Ranges are half-open: a time equal to a range's end counts only if another range starts there.
bool inside_kept(const transcript::Words& words, Time at) {
  return std::any_of(words.transcribed.begin(), words.transcribed.end(),
                     [&](const TimeRange& r) { return r.start <= at && at < r.end(); });
}

// The word lane is the strip between the ruler and the first row; when rows start right at the
// ruler it has no height and no y lies in it.
bool in_word_lane(const timeline::Viewport& view, double y) {
  return view.rows_top > timeline::ruler_height && y >= timeline::ruler_height && y < view.rows_top;
}

// Returns false only for input that cannot be used; true does not promise that the view moved.
bool scroll_view(timeline::Viewport& view, double dx, double dy, bool command, double x) {
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(x)) return false;
  const double z = view.pps();
  const double s = view.start();
  if (command) {
    if (!(view.width > 0)) return false;
    // Each 40 px of upward delta (negative dy) multiplies the zoom by 1.5, and the same distance
    // back divides it again. The anchor is the time under the pointer, read with the old zoom.
    view.zoom_to(z * std::pow(1.5, -dy / 40), std::max(x / z + s, 0.0));
    return true;
  }
  // Only the larger axis acts, so a slightly slanted swipe does not move both ways; a tie counts
  // as vertical.
  if (std::abs(dx) > std::abs(dy)) {
    if (view.zoom) set_start(view, s - dx / z);
    return true;
  }
  // Content of 500 px in a 400 px view whose rows start at 60 leaves 160 px to scroll. When the
  // rows all fit, a vertical wheel pans through time instead, provided a zoom is set.
  const double most = std::max(view.content - (view.height - view.rows_top), 0.0);
  if (most > 0) {
    view.scroll = std::clamp(view.scroll - dy, 0.0, most);
  } else if (view.zoom) {
    set_start(view, s - dy / z);
  }
  return true;
}

bool pinch_view(timeline::Viewport& view, double magnification, double x) {
  // A magnification of -1 or less would make the zoom zero or negative, so it is refused; 0.25
  // takes 40 px per second to 50.
  if (!std::isfinite(magnification) || magnification <= -1 || !std::isfinite(x) || !(view.width > 0)) return false;
  const double z = view.pps();
  view.zoom_to(z * (1 + magnification), std::max(x / z + view.start(), 0.0));
  return true;
}

bool slider_view(timeline::Viewport& view, double t, double anchor) {
  if (!std::isfinite(t) || !(view.width > 0)) return false;
  const double f = view.fit();
  // The slider is exponential, so equal travel gives equal zoom ratios: with a fit of 15, halfway
  // gives 15 * 16^0.5 = 60. If the fit is already above the upper end, the ratio is 1 and the
  // slider changes nothing.
  view.zoom_to(f * std::pow(std::max(f, kMostZoom) / f, std::clamp(t, 0.0, 1.0)), anchor);
  return true;
}

double slider_fraction(const ui::Bounds& slider, double x) {
  // The width is held to at least 1 to avoid dividing by zero before the slider has a size.
  const double t = (x - slider.origin.x) / std::max(static_cast<double>(slider.size.width), 1.0);
  return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
}

// Inverse of slider_view: 60 px per second with a fit of 15 gives log 4 / log 16 = 0.5. A fit at
// or above the upper end leaves no range to divide by, hence the early 0.
double slider_position(const timeline::Viewport& view) {
  const double f = view.fit();
  if (f >= kMostZoom) return 0;
  const double p = std::log(view.pps() / f) / std::log(kMostZoom / f);
  return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
}

// With drawn set, only a word whose box lies under x counts. Without it, a gap resolves to the
// word that started before it, and a point ahead of the first word to word 0, so presses and drags
// always land somewhere if there are words.
std::optional<std::size_t> word_under(const transcript::TranscriptPane& pane, const timeline::Viewport& view, double x,
                                      bool drawn) {
  if (!pane.words || !std::isfinite(x)) return std::nullopt;
  const transcript::Words& words = *pane.words;
  const double z = view.pps();
  const double s = view.start();
  for (const std::uint32_t i : pane.lane.visible(words, s, s + view.width / z)) {
    if (i >= words.words.size()) continue;
    const double x0 = z * (words.words[i].start.seconds() - s);
    // A word measured at 24 px is drawn 20 px wide. A word without a measurement has width 0,
    // leaving the minimum or the lookup by time to find it.
    double width = pane.widths && i < pane.widths->size() ? (*pane.widths)[i] * kWordScale : 0;
    if (drawn) width = std::max(width, kLeastDrawnWord);
    if (x0 <= x && x <= x0 + width) return i;
  }
  if (drawn || words.words.empty()) return std::nullopt;
  return word_at_time(words, view.t_of(x)).value_or(0);
}

std::optional<std::size_t> lane_word(const Editor& e, double x) {
  const OpenProject* open = e.state.open_project();
  if (!open) return std::nullopt;
  return word_under(open->transcript, open->timeline.viewport, x, false);
}

std::optional<std::size_t> lane_word_drawn(const Editor& e, double x) {
  const OpenProject* open = e.state.open_project();
  if (!open) return std::nullopt;
  return word_under(open->transcript, open->timeline.viewport, x, true);
}

// Three outcomes: nothing when no download runs, an empty Download while the total is unknown or
// zero, otherwise a whole percentage.
std::optional<transcript::Download> model_download(const Editor& e) {
  const auto* downloading = std::get_if<transcript::model_download::ModelPrompt::Downloading>(&e.model_prompt.stage);
  if (!downloading) return std::nullopt;
  const transcript::model_download::DownloadProgress progress = downloading->download.progress();
  if (!progress.total || *progress.total == 0) return transcript::Download{};
  // Multiplying first keeps the integer division from giving 0 until the end: 1 of 3 gives 33. The
  // cap covers more bytes received than announced.
  const std::uint64_t percent = std::min<std::uint64_t>(progress.received * 100 / *progress.total, 100);
  return transcript::Download{static_cast<std::uint32_t>(percent)};
}

// Brings the viewport in line with the panel before anything reads it, and pulls the scroll back
// into range if the panel grew.
void size_to_surface(OpenProject& open, const ui::Bounds& surface) {
  timeline::Timeline& t = open.timeline;
  timeline::Viewport& view = t.viewport;
  const double height = surface.size.height;
  // Must be compared before the new height is stored below.
  const bool new_height = height != view.height;
  view.width = surface.size.width;
  view.height = height;
  if (t.lanes) view.duration = t.lanes->end;
  view.scroll = std::clamp(view.scroll, 0.0, t.max_scroll());
  // Rows sized for sound depend on the available height, so they are laid out again only when it
  // changes. That alters the content height, which is why the scroll is clamped a second time.
  if (new_height && t.sound_sizing && t.lanes) {
    t.rows = timeline::Rows::lay_out_sound(*t.lanes, view.height - view.rows_top);
    view.content = t.rows.height;
    view.scroll = std::clamp(view.scroll, 0.0, t.max_scroll());
  }
}

// The order decides who gets the press: a chip's button, then a double click on a word, then the
// word lane, and last the timeline's own gestures.
void timeline_press(Editor& e, const ui::MouseDownEvent& event, ui::Window* window, Cx& cx) {
  TimelinePanelState& panel = e.timeline_panel_state;
  OpenProject* open = e.state.open_project();
  if (open) size_to_surface(*open, *panel.surface);
  panel.bar_closed_for.reset();
  // A chip's button: left and top edges belong to it, right and bottom ones do not.
  const double px = event.position.x, py = event.position.y;
  // These boxes are compared in window coordinates, before the surface's origin is subtracted.
  for (const timeline_view::ActionBox& hit : *panel.render_hits) {
    if (px >= hit.rect.x && px < hit.rect.right() && py >= hit.rect.y && py < hit.rect.y + hit.rect.h) {
      render_act(e, hit.clip, hit.action, cx);
      cx.notify();
      return;
    }
  }
  if (!open) return;
  const double x = px - panel.surface->origin.x;
  const double y = py - panel.surface->origin.y;
  timeline::Timeline& t = open->timeline;
  const bool in_lane = in_word_lane(t.viewport, y);
  // A double click that misses the drawn words falls through and is handled as an ordinary press.
  if (event.click_count >= 2 && in_lane) {
    if (const std::optional<std::size_t> word = lane_word_drawn(e, x)) {
      if (window) window->stop_propagation();
      e.start_transcript_word_edit(*word, WordKind::lane, window, cx);
      cx.notify();
      return;
    }
  }
  const bool shift = event.modifiers.shift;
  const bool command = event.modifiers.secondary();
  if (in_lane) {
    transcript::TranscriptPane& pane = open->transcript;
    if (!pane.words || pane.words->words.empty()) {
      // Only the note that asks for the speech model does anything: its card comes back.
      const transcript::Words none;
      const transcript::Note note =
          transcript::Note::of(pane.check, pane.words ? *pane.words : none, model_download(e));
      if (std::holds_alternative<transcript::Note::NoModel>(note.value)) {
        e.model_prompt.not_now = false;
        cx.notify();
      }
      return;
    }
    const std::optional<std::size_t> word = lane_word(e, x);
    // Remembers that the drag began in the lane, so later moves are measured from the surface's
    // origin.
    panel.word_press = word ? WordPress::lane : WordPress::none;
    // Words and clips are not selected together: a press on one side clears the other, here and
    // before t.press below.
    t.clear_selection();
    if (open->snapshot) pane.press(word, shift, *open->snapshot, x, y);
    cx.notify();
    return;
  }
  open->transcript.clear_selection();
  e.perform(t.press(shift, command, now_of(cx), x, y), cx);
  cx.notify();
}

// A running word drag comes first, then the slider, then a timeline gesture; hover is worked out
// only when none of them is active.
void timeline_mouse_move(Editor& e, const ui::MouseMoveEvent& event, Cx& cx) {
  TimelinePanelState& panel = e.timeline_panel_state;
  OpenProject* open = e.state.open_project();
  const bool held = event.pressed_button == ui::MouseButton::left;
  const double px = event.position.x, py = event.position.y;
  if (panel.word_press != WordPress::none) {
    if (!held) {
      // The release went missing; a scripted run sends its own, so its moves never end the drag.
      if (e.driving) return;
      end_word_press(e, open);
      cx.notify();
      return;
    }
    if (!open || !open->snapshot) return;
    transcript::TranscriptPane& pane = open->transcript;
    // Positions relative to where the press started: the lane's surface or the Script tab's words view.
    const bool lane = panel.word_press == WordPress::lane;
    const ui::Point origin = lane ? panel.surface->origin : e.script_cells.bounds->origin;
    const double sx = px - origin.x;
    const double sy = py - origin.y;
    const std::optional<std::size_t> word = [&]() -> std::optional<std::size_t> {
      if (lane) return lane_word(e, sx);
      if (!pane.layout || !pane.words) return std::nullopt;
      // The words view scrolls, so its offset is added to reach layout coordinates.
      const std::optional<std::size_t> hit = pane.layout->word_at(sx, sy + pane.scroll.offset);
      return hit && *hit < pane.words->words.size() ? hit : std::nullopt;
    }();
    transcript::Press& press = pane.pointer;
    if (press.state == transcript::PressState::pressed) {
      // Below the threshold on both axes the press is still a click, and its release will seek.
      if (std::abs(sx - press.x) < kWordDragThreshold && std::abs(sy - press.y) < kWordDragThreshold) return;
      if (word) pane.select(press.anchor, *word, *open->snapshot);
      // Set even with no word under the pointer: having moved this far, the press no longer seeks
      // on release.
      press.state = transcript::PressState::selecting;
    } else if (press.state == transcript::PressState::selecting && word) {
      pane.select(press.anchor, *word, *open->snapshot);
    }
    cx.notify();
    return;
  }
  if (panel.slider_drag) {
    if (!held) {
      panel.slider_drag = false;
    } else if (open) {
      size_to_surface(*open, *panel.surface);
      slider_view(open->timeline.viewport, slider_fraction(*panel.slider, px), open->timeline.playhead);
    }
    cx.notify();
    return;
  }
  if (!open) return;
  timeline::Timeline& t = open->timeline;
  const double x = px - panel.surface->origin.x;
  const double y = py - panel.surface->origin.y;
  if (t.gesture) {
    if (held) {
      e.perform(t.drag(event.modifiers.shift, event.modifiers.secondary(), now_of(cx), x, y), cx);
    } else if (!e.driving) {
      // The button is up but the gesture is still running, so it is finished here at the current
      // position.
      e.perform(t.release(event.modifiers.shift, event.modifiers.secondary(), now_of(cx), x, y), cx);
    }
    cx.notify();
    return;
  }
  // Hover: only what shows differently asks for a frame.
  const timeline::CursorKind cursor = t.cursor();
  // The cursor and blade line are read before t.pointer changes, so the comparison at the end can
  // tell whether the move altered them.
  const std::optional<double> blade = t.blade_line();
  const bool over = contains(*panel.surface, px, py);
  transcript::TranscriptPane& pane = open->transcript;
  const transcript::Hover hover_before = pane.hover;
  std::optional<std::size_t> heard_word;
  if (over && in_word_lane(t.viewport, y) && pane.words) {
    if (const std::optional<std::size_t> word = lane_word_drawn(e, x); word && *word < pane.words->words.size()) {
      const transcript::Word& w = pane.words->words[*word];
      // Only words marked heard whose start lies in a transcribed range get the hover band.
      if (w.heard && inside_kept(*pane.words, w.start)) heard_word = *word;
    }
  }
  if (heard_word) {
    // The band replaces any hover, but leaving a word clears the hover only if its state is not
    // reading.
    pane.hover = transcript::Hover{*heard_word, transcript::HoverState::band};
  } else if (pane.hover.state != transcript::HoverState::reading) {
    pane.hover = transcript::Hover{};
  }
  const bool hover_changed = pane.hover.word != hover_before.word || pane.hover.state != hover_before.state;
  t.pointer = over ? std::optional<timeline::Point>(timeline::Point{x, y}) : std::nullopt;
  std::optional<std::string> clip;
  if (over && t.lanes) {
    const timeline::Hit under = timeline::hit(*t.lanes, t.rows, t.viewport, x, y);
    // The indexes are checked against the lanes before use, as the hit is also computed from
    // separately stored rows.
    if (const auto* on = std::get_if<timeline::OnBlock>(&under);
        on && on->lane < t.lanes->lanes.size() && on->block < t.lanes->lanes[on->lane].blocks.size()) {
      clip = t.lanes->lanes[on->lane].blocks[on->block].clip;
    }
  }
  const bool clip_changed = clip != panel.hovered_clip;
  panel.hovered_clip = clip;
  // The render card follows the hovered graphic clip and stays while the pointer is on the card itself.
  std::optional<std::string>& card = e.render_queue.card;
  const std::optional<std::string> card_before = card;
  if (clip && panel.render_states->contains(*clip)) {
    card = clip;
  } else if (!e.render_queue.card_hovered) {
    card.reset();
  }
  if (t.cursor() != cursor || t.blade_line() != blade || clip_changed || card != card_before || hover_changed) {
    cx.notify();
  }
}

void timeline_mouse_up(Editor& e, const ui::MouseUpEvent& event, Cx& cx) {
  TimelinePanelState& panel = e.timeline_panel_state;
  // Cleared ahead of the early return, so any release ends a slider drag.
  panel.slider_drag = false;
  OpenProject* open = e.state.open_project();
  if (panel.word_press != WordPress::none) {
    end_word_press(e, open);
    cx.notify();
    return;
  }
  if (open && open->timeline.gesture) {
    const double x = event.position.x - panel.surface->origin.x;
    const double y = event.position.y - panel.surface->origin.y;
    e.perform(open->timeline.release(event.modifiers.shift, event.modifiers.secondary(), now_of(cx), x, y), cx);
  }
  cx.notify();
}

void timeline_scroll(Editor& e, const ui::ScrollWheelEvent& event, float line_height, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  TimelinePanelState& panel = e.timeline_panel_state;
  size_to_surface(*open, *panel.surface);
  const ui::Point delta = event.delta.pixels(line_height);
  const double x = event.position.x - panel.surface->origin.x;
  // Unusable input asks for no frame.
  if (!scroll_view(open->timeline.viewport, delta.x, delta.y, event.modifiers.secondary(), x)) return;
  cx.notify();
}

void timeline_pinch(Editor& e, const ui::PinchEvent& event, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  TimelinePanelState& panel = e.timeline_panel_state;
  size_to_surface(*open, *panel.surface);
  if (!pinch_view(open->timeline.viewport, event.magnification, event.position.x - panel.surface->origin.x)) return;
  cx.notify();
}

void set_zoom_slider(Editor& e, double x, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  TimelinePanelState& panel = e.timeline_panel_state;
  size_to_surface(*open, *panel.surface);
  // The slider zooms around the playhead, whereas wheel and pinch use the time under the pointer.
  slider_view(open->timeline.viewport, slider_fraction(*panel.slider, x), open->timeline.playhead);
  cx.notify();
}

// Returns true when a clip was hit and its menu set; a miss closes an open menu and leaves the
// selection as it was.
bool Editor::timeline_right_press(ui::Point position, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open) return false;
  const ui::Bounds& surface = *timeline_panel_state.surface;
  size_to_surface(*open, surface);
  timeline::Timeline& t = open->timeline;
  std::shared_ptr<const timeline::Lanes> lanes = t.lanes;
  // During a block drag the hit test uses the preview lanes, if there are any, so the clip is
  // looked up where the drag has put it.
  if (const auto* drag = t.gesture ? std::get_if<timeline::BlockDrag>(&*t.gesture) : nullptr;
      drag && drag->preview_lanes) {
    lanes = drag->preview_lanes;
  }
  std::optional<std::string> clip;
  if (lanes) {
    const timeline::Hit under =
        timeline::hit(*lanes, t.rows, t.viewport, position.x - surface.origin.x, position.y - surface.origin.y);
    if (const auto* on = std::get_if<timeline::OnBlock>(&under);
        on && on->lane < lanes->lanes.size() && on->block < lanes->lanes[on->lane].blocks.size()) {
      clip = lanes->lanes[on->lane].blocks[on->block].clip;
    }
  }
  if (!clip) {
    library_view.templates.clip_menu.reset();
    cx.notify();
    return false;
  }
  // The clicked clip becomes the whole selection, replacing a larger one it may have belonged to.
  t.primary = clip;
  t.selection = {*clip};
  library_view.templates.clip_menu = library_view::ClipMenu{*clip, position};
  cx.notify();
  return true;
}

}  // namespace corvelin::app::editor
