/*
 * Turns the open project's timeline into a set of paint inputs and hands them to a canvas that
 * draws them later. Everything the painting needs is gathered while the element is built; the
 * paint step adds only the bounds it is given, the painter and the window.
 */
#include "app/editor/rooms/timeline_surface.h"

#include <chrono>
#include <string>
#include <utility>

#include "app/drawing/painter_drawing.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "app/timeline_view/paint.h"
#include "app/timeline_view/timeline_inputs.h"
#include "ui/elements/canvas.h"

namespace corvelin::app::editor {

ui::Div timeline_surface(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  if (!open) return stand_in("timeline-panel", "Timeline", e);
  timeline_view::PaintInputs in = timeline_view::timeline_inputs(open->timeline, std::chrono::steady_clock::now());
  in.reduce_motion = motion::reduce_motion();
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(motion::since_launch()).count();
  // The time since launch is split into whole seconds and the nanoseconds left over: 2.5 s becomes
  // 2 and 500,000,000.
  in.clock = timeline_view::Clock{static_cast<std::uint64_t>(since / 1'000'000'000),
                                  static_cast<std::uint32_t>(since % 1'000'000'000)};
  // The inputs move into the closure, which runs after this function has returned and must not
  // refer to its locals.
  ui::Canvas surface = ui::canvas([in = std::move(in)](const ui::Bounds& bounds, ui::PaintContext& cx) {
    const drawing::Rect rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    drawing::PainterDrawing d(cx.painter(), cx.window(), rect, std::string(fonts::kInterfaceFamily),
                              std::string(fonts::kMonospaceFamily));
    timeline_view::paint(d, rect, in);
  });
  return marked(ui::div()
                    .id("timeline-panel")
                    .relative()
                    .size_full()
                    .min_w(0)
                    .min_h(0)
                    .overflow_hidden()
                    .child(std::move(surface).size_full()),
                "timeline-panel", e);
}

}  // namespace corvelin::app::editor
