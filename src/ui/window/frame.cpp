#include "ui/window/frame.h"

#include <chrono>
#include <limits>
#include <vector>

#include "ui/text/line_cache.h"
#include "ui/window/overlays.h"
#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::ui {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

void Frame::draw(AnyElement& root, Size<float> size, Painter& painter, Window* window, WindowInput* input,
                 std::optional<Hsla> background) {
  const Clock::time_point began = Clock::now();
  tree_.clear();
  states_.begin_frame();
  // The walk's text styles stay in place until the frame has painted: elements may keep them.
  ElementContext cx(tree_, states_, {}, input);
  cx.set_frame(window, window != nullptr ? window->app().dispatcher().now() : host_now());
  const NodeId root_node = root.request_layout(cx, kNoNode);
  // What floats over the window's own tree: a drag's preview, a tooltip.
  std::vector<AnyElement> overlays;
  if (window != nullptr) overlays = overlays_of(*window);
  for (AnyElement& overlay : overlays) overlay.request_layout(cx, root_node);
  tree_.compute(root_node, size);
  const Clock::time_point laid_out = Clock::now();
  PrepaintContext prepaint(tree_, window, input);
  root.prepaint(prepaint);
  for (AnyElement& overlay : overlays) prepaint.defer(overlay.get(), std::numeric_limits<int>::max());
  // Deferred elements, and what they defer in turn, prepaint after the whole tree and paint after it.
  std::vector<PrepaintContext::Deferred> deferred;
  for (auto next = prepaint.take_deferred(); !next.empty(); next = prepaint.take_deferred()) {
    for (const PrepaintContext::Deferred& d : next) d.element->prepaint(prepaint);
    deferred.insert(deferred.end(), next.begin(), next.end());
  }
  // What lies under the pointer in this frame, for what paints by it.
  if (input != nullptr) input->end_prepaint();
  const Clock::time_point prepainted = Clock::now();
  if (background) {
    const OpaqueCover* covered = root.opaque_cover();
    if (covered != nullptr) {
      painter.clear(*background, *covered);
    } else {
      painter.clear(*background);
    }
  }
  PaintContext paint(tree_, painter, window, input);
  root.paint(paint);
  for (const PrepaintContext::Deferred& d : deferred) d.element->paint(paint);
  // Elements keep their state slots until they have painted.
  states_.end_frame();
  LineCache::shared().end_frame();
  stages_ = {seconds_between(began, laid_out), seconds_between(laid_out, prepainted),
             seconds_between(prepainted, Clock::now())};
}

}  // namespace corvelin::ui
