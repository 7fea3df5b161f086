/*
 * Builds the timeline's part of the window: it brings the model up to date from the player, the
 * settings and the last layout, then assembles toolbar, track headers, painted surface and clip
 * bar. `Editor::timeline_panel` runs the steps, and their order matters: band and size, playhead,
 * current word, then the painter's snapshot. That snapshot moves into a canvas, which stores its
 * bounds for the next build to size from and registers the drag listeners as it paints. Events
 * come back through weak handles to the timeline's input handlers. The functions after the unnamed
 * namespace compute from their arguments without touching the editor.
 */
#include "app/editor/timeline/timeline_panel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "app/agent/agent_ui.h"
#include "app/agent_model/session.h"
#include "app/drawing/painter_drawing.h"
#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/listeners.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/timeline/render_refresh.h"
#include "app/editor/timeline/timeline_input.h"
#include "app/editor/timeline/timeline_toolbar.h"
#include "app/editor/timeline/track_headers.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "app/timeline_view/paint.h"
#include "app/timeline_view/timeline_inputs.h"
#include "app/transcript/pane.h"
#include "app/transcript/reading_layout.h"
#include "app/transcript/status.h"
#include "app/transcript_view/advance_table.h"
#include "app/transcript_view/lane_row.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Cx = ui::Context<Editor>;

// The wheel's lines in pixels: the toolkit's scroll line.
constexpr float kLineHeight = 20;
// Used to keep the bar off the surface's right edge. Nothing sets the bar to this width, so a
// longer label or another button in `clip_bar` needs a larger number here.
constexpr double kBarWidth = 334;  // the clip bar's room, with its margin
// Has to agree with the height of 28 set in `clip_bar`; the same gap of 3 is used when the bar
// goes below the clip.
constexpr double kBarAbove = 31;   // its 28 px and 3 of gap

// The switch has no default label, so a compiler can warn when a new kind is added; the arrow
// after it also serves as the fallback.
ui::CursorStyle cursor_of(timeline::CursorKind kind) {
  switch (kind) {
    case timeline::CursorKind::Resize: return ui::CursorStyle::resize_left_right;
    case timeline::CursorKind::Grab: return ui::CursorStyle::closed_hand;
    case timeline::CursorKind::Crosshair: return ui::CursorStyle::crosshair;
    case timeline::CursorKind::Default: break;
  }
  return ui::CursorStyle::arrow;
}

// The table is built on the first call and then shared for the life of the process, so the
// measuring done on each build does not construct it again.
transcript_view::Advance& lane_advance() {
  static transcript_view::Advance advance = transcript_view::advance_table(std::string(fonts::kInterfaceFamily));
  return advance;
}

// The playhead from the transport, and the page turn that keeps it in a zoomed view while playing.
void follow_playhead(OpenProject& open) {
  // Without a player the playhead cell and the timeline's playhead keep their last values.
  if (!open.player) return;
  playback::Transport& transport = open.player->transport();
  const Time now = player::Player::current_time(transport);
  *open.playhead_cell = now;
  // The cell and the timeline hold the same moment in two forms: exact time for the word lookup,
  // seconds for the view arithmetic.
  timeline::Timeline& t = open.timeline;
  t.playhead = now.seconds();
  // The view is left alone during a gesture, as moving it would shift the content under the
  // pointer. With no zoom set the view is at its fit and has no page to turn.
  if (transport.playing() && !t.gesture && t.viewport.zoom) t.viewport.from = page_after(t.viewport, t.playhead);
}

// Returns what was current before.
CurrentWord find_current_word(OpenProject& open) {
  transcript::TranscriptPane& pane = open.transcript;
  // Taken before any change, so `follow_words_view` can tell a newly reached word from one that
  // was already current.
  const CurrentWord before{pane.current, pane.current_inside};
  if (!pane.words || !open.snapshot) return before;
  const std::optional<CurrentWord> word =
      current_word(*pane.words, *open.playhead_cell, open.snapshot->settings.frameRate);
  // No result means the lookup could not be made, and the old word stays. A playhead before the
  // first word does give a result, one without an index, and that clears the current word.
  if (!word) return before;
  pane.current = word->index;
  pane.current_inside = word->inside;
  return before;
}

// The words view is on screen: the library shows its Script tab on the "Words" view.
bool words_view_shown(const Editor& e) {
  if (e.library_view.library.folded) return false;
  const library_view::LibraryPlace place = e.library_view.library.place();
  return place.tab == library_view::kScriptTab && place.group == "Words";
}

// The words view keeps the current word in sight: a new word inside the edit (or any while playing)
// sets a follow target, and each frame eases the scroll toward it.
void follow_words_view(Editor& e, OpenProject& open, const CurrentWord& before, ui::Window& window) {
  transcript::TranscriptPane& pane = open.transcript;
  // The scroll can only be worked out from a valid layout. A hidden view also stops easing here,
  // and a target left in the scroll waits until the view is shown again.
  if (!words_view_shown(e) || !pane.layout || !pane.layout->valid) return;
  // This is the height from the view's last layout, since the current build has not been laid out
  // yet.
  const double view_height = e.script_cells.bounds->size.height;
  const bool playing = open.player && open.player->transport().playing();
  // While paused, a word that was already current and inside sets no new target, so the reader can
  // scroll away from it. While playing, the target is renewed on each build. A press in the words
  // view holds off new targets in both cases.
  if (pane.current && pane.current_inside && pane.pointer.state == transcript::PressState::none &&
      (!before.inside || before.index != pane.current || playing)) {
    if (const std::optional<double> top = reading_line_top(*pane.layout, *pane.current)) {
      pane.scroll.follow(std::chrono::steady_clock::now(), *top, pane.layout->height, view_height);
    }
  }
  // Runs even when no target was set in this build, because an earlier one may still be easing.
  // Asking for another frame is what keeps the motion going; once `ease_reading` returns false the
  // requests end.
  if (ease_reading(pane.scroll, view_height, motion::reduce_motion())) window.request_animation_frame();
}

// The clip bar's three chat actions: the bar hides for the clip, the agent panel opens as its toggle
// opens it, and the chat takes the clip.
void agent_clip_action(Editor& e, const std::string& clip, agent::ClipAction what, ui::Window* window, Cx& cx) {
  // There is one slot for a closed bar, compared with the primary clip in `clip_bar`. Closing the
  // bar of a second clip therefore lets the first clip's bar show again.
  e.timeline_panel_state.bar_closed_for = clip;
  if (!e.agent.open) perform_action(actions::ToggleAgent{}, e, window, cx);
  std::optional<std::pair<double, double>> span;
  // The span is the clip's start and end in seconds: a block at 12 s lasting 3 s gives 12 and 15.
  // It stays empty when there are no lanes or no lane holds the clip, and the action still goes
  // ahead.
  if (const OpenProject* open = e.state.open_project(); open && open->timeline.lanes) {
    if (const timeline::Lane* lane = open->timeline.lanes->lane_of(clip)) {
      for (const timeline::Block& block : lane->blocks) {
        if (block.clip != clip) continue;
        const double start = block.start.seconds();
        span = std::pair{start, start + block.duration.seconds()};
        break;
      }
    }
  }
  e.ensure_agent(cx);
  // Looked up after `ensure_agent`, so the session tested below is the one that exists after that
  // call. With no project open the playhead is passed as 0.
  OpenProject* open = e.state.open_project();
  agent::clip_action(e.agent, what, clip, span, open ? open->timeline.playhead : 0);
  if (what == agent::ClipAction::ask_about && open != nullptr && open->agent) {
    open->agent->offer_composer_text(agent::kAskAboutText);
  }
  cx.notify();
}

ui::Div clip_bar(Editor& e, const OpenProject& open, Cx& cx) {
  const timeline::Timeline& t = open.timeline;
  const TimelinePanelState& panel = e.timeline_panel_state;
  // The test for a primary clip comes first because the later ones dereference it. Each refusal
  // returns an empty div, so the caller can add the result as a child without a check.
  if (!t.primary || !t.selection.contains(*t.primary) || t.gesture || t.tool == timeline::Tool::Blade ||
      panel.bar_closed_for == t.primary) {
    return ui::div();
  }
  const std::optional<timeline::Box> box = t.clip_box(*t.primary);
  if (!box) return ui::div();
  const std::optional<BarPlace> place = clip_bar_place(*box, t.viewport.width, t.viewport.rows_top);
  if (!place) return ui::div();
  const auto weak = cx.weak_entity();
  const auto shape = [&](const char* id, const char* label, bool primary) {
    return ui::div().relative().child(button(id, label, primary).h(22).text_size(11.5f)).child(named_mark(id, e.marks));
  };
  const auto action = [&](const char* id, const char* label, bool primary, agent::ClipAction what) {
    ui::Div b = shape(id, label, primary);
    // The clip's id is copied into the handler: the click comes after this build, when the
    // selection may have changed, and it must act on the clip the bar was drawn for.
    b.on_click(on_editor<ui::ClickEvent>(weak, [clip = *t.primary, what](Editor& ed, ui::Window& w, Cx& c) {
      agent_clip_action(ed, clip, what, &w, c);
    }));
    return b;
  };
  ui::Div close = shape("clip-bar-close", "×", false);
  close.on_click(on_editor<ui::ClickEvent>(weak, [clip = *t.primary](Editor& ed, ui::Window&, Cx& c) {
    ed.timeline_panel_state.bar_closed_for = clip;
    c.notify();
  }));
  // The bar is a child of the surface, so its left and top are surface coordinates. It stops left
  // presses from propagating; otherwise a press on the bar would also reach the surface's own
  // handler and start a timeline press beneath it.
  return ui::div()
      .id("clip-bar")
      .absolute()
      .left(static_cast<float>(place->x))
      .top(static_cast<float>(place->y))
      .h(28)
      .flex()
      .flex_row()
      .items_center()
      .gap(2)
      .padding_x(3)
      .rounded(8)
      .bg(ui::rgb(0x1F1F1F))
      .border(1)
      .border_colour(ui::rgb(0x222222))
      .on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); })
      .child(action("clip-add-to-chat", "Add to chat", true, agent::ClipAction::add_to_chat))
      .child(action("clip-ask-about", "Ask about this", false, agent::ClipAction::ask_about))
      .child(action("clip-comment", "Comment for the agent", false, agent::ClipAction::comment))
      .child(std::move(close));
}

// The painter's snapshot of this build.
timeline_view::PaintInputs lanes_frame(Editor& e, OpenProject& open, Instant now) {
  timeline::Timeline& t = open.timeline;
  TimelinePanelState& panel = e.timeline_panel_state;
  timeline_view::PaintInputs in = timeline_view::timeline_inputs(t, now);
  in.media = open.lane_media;
  in.images_in_use = panel.thumbnails;
  in.render_states = panel.render_states;
  in.action_boxes = panel.render_hits;
  in.reduce_motion = motion::reduce_motion();
  in.backdrop = true;  // the panel's root fills the background colour under the surface
  if (const auto& mattes = e.background_work.mattes) in.mattes = {mattes->begin(), mattes->end()};
  // The time since launch is split into whole seconds and the remaining nanoseconds: 2.5 s becomes
  // 2 and 500,000,000.
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(motion::since_launch()).count();
  in.clock = timeline_view::Clock{static_cast<std::uint64_t>(since / 1'000'000'000),
                                  static_cast<std::uint32_t>(since % 1'000'000'000)};
  if (e.mode == Mode::sound) in.sound = timeline_view::SoundLanes{};
  if (e.mode == Mode::graphics && t.lanes) {
    // Graphics lanes without an id are skipped, since the set is keyed by id. It is assigned even
    // when it ends up empty.
    std::set<std::string> lit;
    for (const timeline::Lane& lane : t.lanes->lanes) {
      if (lane.role == timeline::LaneRole::graphics && !lane.id.empty()) lit.insert(lane.id);
    }
    in.lit_lanes = std::move(lit);
  }
  // The word lane needs both a band taller than the ruler and a transcript; with the lane switched
  // off the note and the row are not built.
  if (t.viewport.rows_top > timeline::ruler_height && open.transcript.words) {
    const transcript::Note note =
        transcript::Note::of(open.transcript.check, *open.transcript.words, model_download(e));
    in.lane_row = transcript_view::LaneRow::make(open.transcript, t.viewport, note, panel.transcript_row_times);
  }
  return in;
}

ui::Canvas surface_canvas(timeline_view::PaintInputs in, timeline::CursorKind cursor, Editor& e, Cx& cx) {
  TimelinePanelState& panel = e.timeline_panel_state;
  // The hitbox is made in the first callback and needed in the second, so both hold this shared
  // slot. It stays empty when there is no window.
  auto hitbox = std::make_shared<std::optional<ui::Hitbox>>();
  auto weak = cx.weak_entity();
  return ui::canvas(
      [cell = panel.surface, hitbox](const ui::Bounds& bounds, ui::PrepaintContext& pcx) {
        *cell = bounds;
        if (ui::Window* window = pcx.window()) *hitbox = window->insert_hitbox(bounds);
      },
      [in = std::move(in), cursor, hitbox, times = panel.paint_times, weak](const ui::Bounds& bounds,
                                                                            ui::PaintContext& pcx) {
        ui::Window* window = pcx.window();
        if (window && *hitbox) window->set_cursor_style(cursor_of(cursor), **hitbox);
        // The timing covers setting up the drawing and painting the lanes, not the building of the
        // snapshot or the layout.
        const auto started = std::chrono::steady_clock::now();
        const drawing::Rect rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
        drawing::PainterDrawing d(pcx.painter(), pcx.window(), rect, std::string(fonts::kInterfaceFamily),
                                  std::string(fonts::kMonospaceFamily));
        timeline_view::paint(d, rect, in);
        record_paint(*times,
                     std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count());
        // Without a window the surface is still drawn, but it gets no cursor and no listeners.
        if (!window) return;
        // Window-wide, so a drag that leaves the surface keeps following the pointer.
        window->on_mouse_event(ui::MouseListener<ui::MouseMoveEvent>(
            [weak](const ui::MouseMoveEvent& event, ui::DispatchPhase phase, ui::Window&) {
              // Handling one phase keeps the move from being processed twice for a single event.
              // If the editor is gone, the weak update fails and its result is deliberately
              // dropped.
              if (phase != ui::DispatchPhase::bubble) return;
              (void)weak.update([&](Editor& ed, Cx& c) { timeline_mouse_move(ed, event, c); });
            }));
        window->on_mouse_event(ui::MouseListener<ui::MouseUpEvent>(
            [weak](const ui::MouseUpEvent& event, ui::DispatchPhase phase, ui::Window&) {
              if (phase != ui::DispatchPhase::bubble || event.button != ui::MouseButton::left) return;
              (void)weak.update([&](Editor& ed, Cx& c) { timeline_mouse_up(ed, event, c); });
            }));
      });
}

}  // namespace

std::optional<BarPlace> clip_bar_place(const timeline::Box& clip, double surface_width, double lanes_top) {
  // A clip wholly outside the surface gets no bar. One that is partly visible does: at x -50 and
  // 200 wide it ends at 150, so the bar is shown, moved in to x 4.
  if (!std::isfinite(clip.x) || !std::isfinite(clip.width) || clip.x + clip.width < 0 || clip.x > surface_width) {
    return std::nullopt;
  }
  // On a surface 1000 wide x stays within 4 to 666. The inner max keeps the upper limit from
  // falling below 4 on a narrow surface, where `std::clamp` would have undefined behaviour.
  const double x = std::clamp(clip.x, 4.0, std::max(surface_width - kBarWidth, 4.0));
  const double above = clip.y - kBarAbove;
  // The bar goes above the clip unless it would cover the band. With lanes from 84, a clip at y
  // 115 has its bar at 84, while one at y 100 would need 69 and gets it below instead.
  return BarPlace{x, above >= lanes_top ? above : clip.y + clip.height + 3};
}

std::optional<CurrentWord> current_word(const transcript::Words& words, Time playhead, const FrameRate& rate) {
  if (rate.numerator == 0) return std::nullopt;
  const Time frame = rate.frame_duration();
  // Looks almost a full frame ahead, so a word starting within the displayed frame already counts.
  // At 25 frames a second the playhead at 0.97 s probes about 1.01 s and finds a word that starts
  // at 1 s. Staying short of the whole frame leaves out a word starting exactly on the next one.
  const Time probe =
      playhead + Time{static_cast<std::int64_t>(std::llround(0.999 * static_cast<double>(frame.flicks)))};
  CurrentWord found;
  // The binary search requires the words to be sorted by start. The word just before the result is
  // the last one started, and it stays current through the silence after it.
  const auto after = std::upper_bound(words.words.begin(), words.words.end(), probe,
                                      [](Time t, const transcript::Word& w) { return t < w.start; });
  if (after == words.words.begin()) return found;
  found.index = static_cast<std::size_t>(after - words.words.begin() - 1);
  found.inside = inside_kept(words, Time::from_seconds(probe.seconds()));
  return found;
}

double page_after(const timeline::Viewport& view, double playhead) {
  const double z = view.pps();
  const double v = view.width / z;
  const double last = std::max(view.span() - v, 0.0);
  const double s = view.start();
  // A playhead that is not finite, or a surface of no width, leaves the start as it is.
  if (!std::isfinite(playhead) || !(v > 0)) return s;
  // A tenth of the view is kept free at both ends. With 51 s shown from 10 s, the margin is 5.1 s:
  // a playhead at 60 s is past 55.9, so the start becomes 14.1 and the playhead sits on the right
  // margin. At 12 s it is before 15.1, and the start becomes 6.9.
  const double m = 0.1 * v;
  double next = s;
  if (playhead < s + m) {
    next = std::max(playhead - m, 0.0);
  } else if (playhead > s + v - m) {
    next = playhead - v + m;
  }
  // Near either end of the timeline the limits win over the margin, so the playhead may come
  // closer to the edge there.
  return std::clamp(next, 0.0, last);
}

std::optional<double> reading_line_top(const transcript::ReadingLayout& layout, std::size_t word) {
  const auto after =
      std::upper_bound(layout.lines.begin(), layout.lines.end(), word,
                       [](std::size_t i, const transcript::ReadingLine& line) { return i < line.first; });
  if (after == layout.lines.begin() || (after - 1)->last < word) return std::nullopt;
  return (after - 1)->y;
}

bool ease_reading(transcript::ReadingScroll& scroll, double view_height, bool reduce_motion) {
  if (!scroll.target) return false;
  const double remaining = *scroll.target - scroll.offset;
  // Jumps rather than eases when less than a pixel remains, when the way is longer than the view,
  // or when motion is reduced. A target that is not finite is dropped with the offset unchanged,
  // so it cannot spoil the scroll.
  if (!std::isfinite(remaining) || std::abs(remaining) < 1 || std::abs(remaining) > view_height || reduce_motion) {
    if (std::isfinite(*scroll.target)) scroll.offset = *scroll.target;
    scroll.target.reset();
    return false;
  }
  // Each frame covers a quarter of what is left: from 100 px away, 75 remain, then 56.25. The step
  // would never quite arrive, which is why the last pixel is handled above.
  scroll.offset += remaining / 4;
  return true;
}

void record_paint(std::vector<float>& times, float ms) {
  // Once the list is full new times are dropped, so it stops growing however long the panel is
  // painted.
  if (times.size() < kMostPaintTimes) times.push_back(ms);
}

ui::AnyElement Editor::timeline_panel(ui::Window& window, Cx& cx) {
  Editor& e = *this;
  OpenProject* open = e.state.open_project();
  TimelinePanelState& panel = e.timeline_panel_state;
  // Everything below dereferences the project, so the build ends here with an empty element.
  if (!open) {
    // Nothing of a closed project's renders is kept.
    panel.render_states = std::make_shared<RenderStates>();
    panel.render_keys.clear();
    *panel.render_tracker = timeline::RenderTracker{};
    panel.render_kept.reset();
    e.render_queue.reset();
    return ui::AnyElement(ui::div());
  }
  // One reading of the clock serves the render refresh, the animation test and the painter's
  // snapshot, so they agree within a build.
  const Instant now = cx.app().dispatcher().now();
  render_refresh(e, now);                                                                          // 1
  std::optional<ui::AnyElement> render = render_button(e, cx);                                     // 2
  std::optional<ui::AnyElement> review_bar = e.review_bar_view(cx);                                // 3
  if (!motion::reduce_motion() && render_animating(panel, now)) window.request_animation_frame();  // 4
  // The render card hangs over its clip, placed from the surface's last layout.
  e.render_queue.timeline_origin = panel.surface->origin;
  // The band is settled before the sizing because it decides how much height the rows get: 400 px
  // of rows in a surface 300 high with a band of 84 leave 184 to scroll. A setting that was never
  // stored counts as on.
  timeline::Timeline& t = open->timeline;
  // The band follows the setting, so a project opens with the word lane as it was left.
  if (const double band = e.settings.transcriptLane.value_or(true) ? kBandWithWords : kBandPlain;
      t.viewport.rows_top != band) {
    set_band(t, band);
  }
  if (open->snapshot) open->transcript.follow_preview(nullptr, *open->snapshot);  // 6
  open->transcript.measure(lane_advance());
  t.set_sizing(e.mode == Mode::sound);                   // 7
  // The bounds are those of the last layout, so a resize reaches the viewport one build later. The
  // page turn, the slider's position and the clip bar depend on this size and must come after it.
  size_to_surface(*open, *panel.surface);                // 8
  // Must precede the word lookup, which reads the playhead cell written here.
  follow_playhead(*open);                                // 9
  const CurrentWord before = find_current_word(*open);   // 10
  follow_words_view(e, *open, before, window);           // 11
  if (t.autoscroll()) window.request_animation_frame();  // 12

  // Taken after the last change to the viewport in this build; a later one would leave the painted
  // lanes out of step with the headers and the toolbar.
  timeline_view::PaintInputs frame = lanes_frame(e, *open, now);  // 13
  // The headers get the same scroll and band height as the snapshot, which keeps them level with
  // their lanes. The rows, lanes and collapsed set are passed as pointers into the timeline, so
  // they must not be replaced before `track_headers` has run.
  HeaderInputs headers{t.viewport.scroll, t.viewport.rows_top, &t.rows, t.lanes.get(), e.mode == Mode::sound,
                       &t.collapsed,      e.auto_zoom.ui.open};
  ToolbarState toolbar{slider_position(t.viewport), t.tool == timeline::Tool::Blade, t.snap, t.ripple,
                       t.viewport.rows_top > timeline::ruler_height};
  std::optional<std::string> notice;  // 17
  // The reason a clip being created is stopped takes precedence over the timeline's own notice.
  if (const std::optional<timeline::Timeline::Ghost> ghost = t.create_ghost(); ghost && ghost->stop) {
    notice = ghost->stop;
  } else if (t.notice) {
    notice = t.notice->text;
  }
  const auto weak = cx.weak_entity();
  ui::Div surface =
      ui::div()
          .id("tl-surface")
          .relative()
          .flex_grow()
          .flex_shrink()
          .flex_basis(0)
          .h_full()
          .min_w(0)
          .overflow_hidden()
          .on_mouse_down(ui::MouseButton::left,
                         [weak](const ui::MouseDownEvent& event, ui::Window& w) {
                           (void)weak.update([&](Editor& ed, Cx& c) { timeline_press(ed, event, &w, c); });
                         })
          .on_mouse_down(ui::MouseButton::right,
                         [weak](const ui::MouseDownEvent& event, ui::Window& w) {
                           (void)weak.update([&](Editor& ed, Cx& c) {
                             // A right press is stopped only when the editor took it; otherwise it
                             // carries on to the surrounding elements.
                             if (ed.timeline_right_press(event.position, c)) w.stop_propagation();
                           });
                         })
          .child(surface_canvas(std::move(frame), t.cursor(), e, cx).size_full())
          .child(clip_bar(e, *open, cx));
  // The wheel and pinch handlers sit on the grid rather than the surface, so they also work with
  // the pointer over the track headers.
  ui::Div grid = ui::div()
                     .id("tl-grid")
                     .flex()
                     .flex_row()
                     .flex_grow()
                     .flex_shrink()
                     .flex_basis(0)
                     .min_h(0)
                     .w_full()
                     .on_scroll_wheel([weak](const ui::ScrollWheelEvent& event, ui::Window&) {
                       (void)weak.update([&](Editor& ed, Cx& c) { timeline_scroll(ed, event, kLineHeight, c); });
                     })
                     .on_pinch([weak](const ui::PinchEvent& event, ui::Window&) {
                       (void)weak.update([&](Editor& ed, Cx& c) { timeline_pinch(ed, event, c); });
                     })
                     .child(track_headers(headers, e.marks, weak))
                     .child(std::move(surface));
  ui::Div root = ui::div()
                     .id("timeline-panel")
                     .relative()
                     .flex()
                     .flex_col()
                     .size_full()
                     .min_w(0)
                     .min_h(0)
                     .overflow_hidden()
                     // The surface's background, which the surface therefore does not fill again.
                     .bg(ui::rgb(0x0A0A0A))
                     .child(timeline_toolbar(toolbar, e.marks, panel.slider, std::move(render), weak));
  // The column is filled in order, so the review bar, when there is one, comes between the toolbar
  // and the grid and takes its height from the grid.
  if (review_bar) root.child(std::move(*review_bar));
  root.child(std::move(grid));
  if (notice) {
    // Placed absolutely and added last, so the notice lies over the grid and does not move it when
    // it comes and goes.
    root.child(ui::div()
                   .absolute()
                   .bottom(12)
                   .left(212)
                   .padding_x(10)
                   .padding_y(5)
                   .rounded(9)
                   .bg(ui::rgb(0x1F1715))
                   .border(1)
                   .border_colour(ui::rgb(0x6A3A28))
                   .text_size(12)
                   .text_colour(ui::rgb(0xF3D2C4))
                   .child(ui::text(std::move(*notice))));
  }
  return ui::AnyElement(marked(std::move(root), "timeline-panel", e));
}

}  // namespace corvelin::app::editor
