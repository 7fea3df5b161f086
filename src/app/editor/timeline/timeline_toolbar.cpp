/*
 * Lays out the row of controls above the timeline and carries out the changes they ask for. Each
 * build takes a snapshot of the state for its lit buttons and tooltips, while clicks come back
 * later through a weak handle to the editor, either as a named action or as a call to one of the
 * functions below. Those functions change the open project's timeline, the saved settings or the
 * create panel, then notify so that the next build shows the result. The zoom slider also writes
 * its laid-out bounds into a cell shared with the caller.
 */
#include "app/editor/timeline/timeline_toolbar.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "app/controls/buttons.h"
#include "app/create_model/create_panel.h"
#include "app/create_model/link_groups.h"
#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/main_view/listeners.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/timeline/timeline_input.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/shell/shortcuts/shortcut_table.h"
#include "app/timeline/timeline.h"
#include "core/model/project.h"
#include "ui/core/context.h"
#include "ui/elements/canvas.h"
#include "ui/paint/painter.h"
#include "ui/paint/quad.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using Cx = ui::Context<Editor>;
using Weak = ui::WeakEntity<Editor>;

ui::Div group() { return ui::div().flex().flex_row().items_center().gap(2).flex_none(); }

// The button made position-relative with its mark as the last child, so the driver finds it by id.
ui::Div marked_button(ui::Div button, const std::string& id, const std::shared_ptr<drive::NamedMarks>& marks) {
  return std::move(button).relative().child(named_mark(id, marks));
}

// The listener holds the editor weakly, so a button left in a drawn tree does not keep the editor
// alive.
template <class F>
ui::Div clicked(ui::Div button, const Weak& weak, F f) {
  return std::move(button).on_click(on_editor<ui::ClickEvent>(weak, std::move(f)));
}

// For buttons whose work is a named action: a default-made A goes through perform_action, so the
// button carries no logic of its own. The result is dropped.
template <class A>
ui::Div acting(ui::Div button, const Weak& weak) {
  return clicked(std::move(button), weak,
                 [](Editor& e, ui::Window& window, Cx& cx) { (void)perform_action(A{}, e, &window, cx); });
}

void fill(ui::PaintContext& cx, ui::Bounds bounds, std::uint32_t colour, float radius) {
  ui::Quad quad;
  quad.bounds = bounds;
  quad.background = ui::solid(ui::rgb(colour));
  quad.corner_radii = {radius, radius, radius, radius};
  cx.painter().paint_quad(quad);
}

ui::Div zoom_slider(double position, std::shared_ptr<ui::Bounds> cell, const Weak& weak) {
  // The finite check has to come first, because std::clamp hands a NaN straight through and the
  // knob would then be painted at no valid place.
  const double p = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
  // Prepaint stores the bounds before anything is painted, so the cell holds the place of the
  // slider as last laid out. The cell must not be null.
  ui::Canvas canvas =
      ui::canvas([cell = std::move(cell)](const ui::Bounds& bounds, ui::PrepaintContext&) { *cell = bounds; },
                 [p](const ui::Bounds& b, ui::PaintContext& cx) {
                   const float c = b.origin.y + b.size.height / 2;
                   // At the full 90 px and p = 0.5 the fill is 45 px wide and the 13 px knob spans
                   // 38.5 to 51.5. At either end the knob reaches 6.5 px past the track.
                   const auto filled = static_cast<float>(b.size.width * p);
                   fill(cx, {{b.origin.x, c - 2}, {b.size.width, 4}}, 0x262626, 0);
                   fill(cx, {{b.origin.x, c - 2}, {filled, 4}}, 0xA1A1A1, 0);
                   fill(cx, {{b.origin.x + filled - 6.5f, c - 6.5f}, {13, 13}}, 0xEDEDED, 6.5f);
                 });
  return ui::div()
      .id("tl-zoom")
      .relative()
      .w(90)
      .h(14)
      .flex_none()
      .cursor(ui::CursorStyle::pointing_hand)
      .on_mouse_down(ui::MouseButton::left,
                     [weak](const ui::MouseDownEvent& event, ui::Window&) {
                       (void)weak.update([&](Editor& e, Cx& cx) {
                         // The drag flag outlives this event, so later moves can go on zooming
                         // after the pointer has left the slider. The zoom is also set right here,
                         // so a press without any move already jumps.
                         e.timeline_panel_state.slider_drag = true;
                         set_zoom_slider(e, event.position.x, cx);
                         cx.notify();
                       });
                     })
      .child(std::move(canvas).size_full());
}

std::string fmt_hint(std::string_view text, std::string_view action) {
  std::string out(text);
  out += "  ";
  out += key_hint(action);
  return out;
}

}  // namespace

// The first row with this action wins when it has several shortcuts. An action that is not in the
// table gives an empty string, not an error.
std::string key_hint(std::string_view action) {
  for (const shortcuts::Shortcut& row : shortcuts::ALL) {
    if (row.action == action) return shortcuts::key_words(row);
  }
  return {};
}

ui::Div timeline_toolbar(const ToolbarState& state, std::shared_ptr<drive::NamedMarks> marks,
                         std::shared_ptr<ui::Bounds> slider_bounds, std::optional<ui::AnyElement> trailing,
                         ui::WeakEntity<Editor> weak) {
  // These helpers capture by reference and are used up before the function returns; a click
  // listener must not hold on to them.
  const auto icon = [&](const char* id, const char* path, bool on, std::string tip, float w, float h) {
    return marked_button(controls::bar_icon(id, path, on, std::move(tip), w, h), id, marks);
  };
  const auto toggle = [&](const char* id, const char* path, bool on, std::string tip) {
    return marked_button(controls::marker_toggle(id, path, on, std::move(tip)), id, marks);
  };

  // Both tools are lit from the one blade flag, so exactly one of them is on.
  ui::Div tools =
      group()
          .child(acting<actions::SelectTool>(
              icon("tool-select", "icons/select.svg", !state.blade, fmt_hint("Select", "SelectTool"), 28, 26), weak))
          .child(acting<actions::BladeTool>(
              icon("tool-blade", "icons/blade.svg", state.blade, fmt_hint("Blade", "BladeTool"), 28, 26), weak));
  const std::string snap_hint = key_hint("ToggleSnap");
  ui::Div switches =
      group()
          .child(clicked(toggle("tl-ripple", "icons/ripple.svg", state.ripple,
                                state.ripple ? "Ripple: a take's trim and delete close up what's after it"
                                             : "Ripple off: a take's trim and delete leave a gap"),
                         weak, [](Editor& e, ui::Window&, Cx& cx) { toggle_ripple(e, cx); }))
          .child(acting<actions::ToggleSnap>(
              toggle("tl-snap", "icons/snap.svg", state.snap,
                     state.snap ? "Snap  " + snap_hint + ": drags hold to edges, markers and the playhead"
                                : "Snap off  " + snap_hint + ": Ctrl snaps while held"),
              weak));
  // The transcript button's tooltip says what a click will do, whereas the ripple and snap
  // tooltips describe the state they are in now.
  ui::Div edits =
      group()
          .child(acting<actions::SplitAtPlayhead>(icon("tl-split", "icons/scissors.svg", false,
                                                       fmt_hint("Split at the playhead", "SplitAtPlayhead"), 28, 26),
                                                  weak))
          .child(clicked(icon("transcript-toggle", "icons/transcript.svg", state.transcript,
                              state.transcript ? "Hide the transcript lane" : "Show the transcript lane", 28, 26),
                         weak, [](Editor& e, ui::Window&, Cx& cx) { toggle_transcript_lane(e, cx); }))
          .child(clicked(icon("tl-create", "icons/wand.svg", false,
                              "Create: make pictures or clips with fal for the selected clip or span (you see the "
                              "price first)",
                              28, 26),
                         weak, [](Editor& e, ui::Window&, Cx& cx) { open_create_from_timeline(e, cx); }));
  // The step is captured by value because the click arrives long after this function has returned.
  const auto zoom = [&](const char* id, const char* path, std::string tip, float side, ZoomStep step) {
    return clicked(icon(id, path, false, std::move(tip), side, side), weak,
                   [step](Editor& e, ui::Window&, Cx& cx) { zoom_step(e, step, cx); });
  };
  ui::Div zooms = ui::div()
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(4)
                      .flex_none()
                      .child(zoom("tl-zoom-out", "icons/minus.svg", "Zoom out", 24, ZoomStep::out))
                      .child(zoom_slider(state.slider, std::move(slider_bounds), weak))
                      .child(zoom("tl-zoom-in", "icons/plus.svg", "Zoom in", 24, ZoomStep::in))
                      .child(clicked(icon("tl-fit", "icons/fit.svg", false, "Fit the timeline", 28, 26), weak,
                                     [](Editor& e, ui::Window&, Cx& cx) { zoom_step(e, ZoomStep::fit, cx); }));

  ui::Div bar = ui::div()
                    .id("tl-toolbar")
                    .flex()
                    .flex_row()
                    .items_center()
                    .h(40)
                    .padding_x(10)
                    .gap(8)
                    .flex_none()
                    .border_bottom(1)
                    .border_colour(ui::rgb(0x181818))
                    .child(std::move(tools))
                    .child(bar_separator())
                    .child(std::move(switches))
                    .child(bar_separator())
                    .child(std::move(edits))
                    .child(ui::div().flex_grow());
  // The trailing element brings its own separator, so without one no stray line is left beside the
  // zoom controls. It follows the growing spacer, which pushes both to the right end.
  if (trailing) {
    bar.child(ui::div().flex().flex_row().items_center().gap(8).child(std::move(*trailing)).child(bar_separator()));
  }
  bar.child(std::move(zooms));
  return bar;
}

void zoom_step(Editor& e, ZoomStep step, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  // The scale and the fit both depend on the view's width, so the view first takes the size of the
  // surface painted last. Without a positive width there is nothing to zoom.
  size_to_surface(*open, *e.timeline_panel_state.surface);
  timeline::Viewport& view = open->timeline.viewport;
  if (!(view.width > 0)) return;
  const double z = view.pps();
  // In and out are exact inverses: from the fit, two steps in give 2.25 times the fit and one step
  // out gives 1.5. The playhead is passed as the point to zoom around.
  const double to = step == ZoomStep::in ? z * 1.5 : step == ZoomStep::out ? z * 2.0 / 3.0 : view.fit();
  view.zoom_to(to, open->timeline.playhead);
  cx.notify();
}

// Does nothing without an open project, since the timeline holds the value being flipped; the
// setting is then copied from it and saved.
void toggle_ripple(Editor& e, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  open->timeline.ripple = !open->timeline.ripple;
  e.settings.timelineRipple = open->timeline.ripple;
  e.save_settings();
  cx.notify();
}

// Moving the top of the rows means laying them out again: with sound sizing their heights come
// from the space left under the band. Without lanes the rows stay as they were.
void set_band(timeline::Timeline& t, double band) {
  timeline::Viewport& view = t.viewport;
  view.rows_top = band;
  if (t.lanes) {
    t.rows = t.sound_sizing ? timeline::Rows::lay_out_sound(*t.lanes, view.height - band)
                            : timeline::Rows::lay_out(*t.lanes, t.collapsed);
    view.duration = t.lanes->end;
  }
  view.content = t.rows.height;
  // Clamped last, once the band and the rows are the new ones; a shorter layout could otherwise
  // leave the view scrolled past its end.
  view.scroll = std::clamp(view.scroll, 0.0, t.max_scroll());
}

void toggle_transcript_lane(Editor& e, Cx& cx) {
  // A setting that was never written counts as shown, so the first toggle stores false. It is
  // saved even with no project open, and only the band change needs one.
  const bool shown = !e.settings.transcriptLane.value_or(true);
  e.settings.transcriptLane = shown;
  e.save_settings();
  if (OpenProject* open = e.state.open_project()) set_band(open->timeline, shown ? kBandWithWords : kBandPlain);
  cx.notify();
}

// Picks the primary clip when it stands for the whole selection, and otherwise a stretch of time
// with no clip. The primary must be both selected and still in the project, as its id can outlive
// the clip.
CreateTarget create_target(const Project& project, const timeline::Timeline& t, double playhead) {
  if (t.primary && t.selection.contains(*t.primary) && project.clip(*t.primary)) {
    const std::set<std::optional<std::string>> groups = create::link_groups(project, t.selection);
    // Several clips count as one only when they share a real group. A set holding just the empty
    // value also has size 1, so has_value is needed to keep such clips from passing as linked.
    const bool one_group = groups.size() == 1 && groups.begin()->has_value();
    if (t.selection.size() == 1 || one_group) {
      const Clip& clip = *project.clip(*t.primary);
      return CreateTarget{clip.id, clip.start, clip.duration};
    }
  }
  // The span of the selected clips that exist, else the playhead.
  std::optional<Time> first;
  // Both ends are set together, so either both have a value or neither does. Clips at 2 to 4 s and
  // 3 to 7 s give 2 and 7; ids without a clip are skipped.
  std::optional<Time> last;
  for (const std::string& id : t.selection) {
    const Clip* clip = project.clip(id);
    if (!clip) continue;
    first = first ? std::min(*first, clip->start) : clip->start;
    last = last ? std::max(*last, end_of(*clip)) : end_of(*clip);
  }
  const double t0 = first ? first->seconds() : (std::isfinite(playhead) ? playhead : 0.0);
  // With nothing selected and the playhead at 12 s the span is 12 to 17 s. The same 5 s stand in
  // when the selected clips have no length.
  const double t1 = last && last->seconds() > t0 ? last->seconds() : t0 + 5.0;
  // The start is held at zero only after the end is known, so a span from -2 to 3 s becomes 0 to 3
  // s and keeps its end.
  const double start = std::max(t0, 0.0);
  return CreateTarget{std::nullopt, Time::from_seconds(start), Time::from_seconds(t1 - start)};
}

void open_create_from_timeline(Editor& e, Cx& cx) {
  // A clip's earlier generation is known from the Generated tab's takes: read them first while stale.
  with_library(e, cx, [](library_view::LibraryView& view, library_view::LibraryHost& host) { view.read_takes(host); });
  OpenProject* open = e.state.open_project();
  if (!open || !open->snapshot) return;
  const CreateTarget target = create_target(*open->snapshot, open->timeline, open->timeline.playhead);
  // Static so that the reference below can bind to an empty transcript without copying the real
  // one or pointing at a temporary.
  static const transcript::Words no_words;
  const transcript::Words& words = open->transcript.words ? *open->transcript.words : no_words;
  create::CreatePanel& panel = e.creating.ui.panel;
  const std::vector<create::Generation>& generations = e.library_view.generate.state.generations;
  // for_clip is tried only when there is a clip. If it returns false, the panel opens on the range
  // instead, using that clip's start and duration and the words spoken between them.
  if (!target.clip || !panel.for_clip(*open->snapshot, words, *target.clip, generations)) {
    panel.opened(create::Origin{create::Origin::Range{}}, true, target.start, true, target.duration,
                 create::words_between(words, target.start.seconds(), (target.start + target.duration).seconds()));
  }
  cx.notify();
}

}  // namespace corvelin::app::editor
