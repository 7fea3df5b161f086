// The row of sub-tab buttons under the search row: one line that scrolls sideways, also under a vertical
// wheel, with a fading chevron at each end beyond which buttons hide. The chosen button is brought into view
// once it has been laid out, whenever the tab or its chosen sub-tab changes.

#include "app/library_view/sub_strip.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/named_mark.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {

StripFades strip_fades(float offset_x, float max_x) {
  StripFades fades;
  fades.left = offset_x < -1;
  fades.right = -offset_x < max_x - 1;
  return fades;
}

std::optional<float> wheel_offset(float offset_x, float max_x, ui::Point delta) {
  if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return std::nullopt;
  if (!(std::fabs(delta.x) < std::fabs(delta.y))) return std::nullopt;
  const float most = std::isfinite(max_x) ? std::max(max_x, 0.0f) : 0.0f;
  return std::clamp(offset_x + delta.y, -most, 0.0f);
}

float reveal_offset(float offset_x, const ui::Bounds& button, const ui::Bounds& strip) {
  if (button.origin.x < strip.origin.x || button.size.width > strip.size.width) {
    return std::min(offset_x + (strip.origin.x - button.origin.x), 0.0f);
  }
  if (button.right() > strip.right()) return offset_x - (button.right() - strip.right());
  return offset_x;
}

// The strip's blanks-free mark of a label: "Brand blocks" is "sub-Brandblocks".
std::string sub_mark(std::string_view label) {
  std::string name = "sub-";
  for (const char c : label) {
    if (c != ' ') name.push_back(c);
  }
  return name;
}

namespace {

constexpr float kThumbRoom = 8;

// Level with the buttons, above the thumb's room.
ui::Div edge_fade(bool left) {
  ui::Div fade = ui::div().absolute().top(0).bottom(kThumbRoom).w(36).flex().items_center();
  const ui::Hsla panel = ui::rgb(0x111111);
  ui::Hsla clear = panel;
  clear.a = 0;
  if (left) {
    fade.left(0).justify_start().bg(ui::linear_gradient(270, {clear, 0}, {panel, 1}));
  } else {
    fade.right(0).justify_end().bg(ui::linear_gradient(90, {clear, 0}, {panel, 1}));
  }
  fade.child(controls::icon(left ? "icons/chevron-left.svg" : "icons/chevron-right.svg", ui::rgb(0xA1A1A1)).size(12));
  return fade;
}

}  // namespace

ui::AnyElement LibraryView::sub_strip(LibraryHost& host) {
  LibraryUi& ui = library;
  const Tab group = ui.group;
  const std::string chosen(ui.sub_tab());
  if (ui.strip_shown != std::pair{group, chosen}) {
    ui.strip_shown = std::pair{group, chosen};
    // Brought into view once this frame has laid the buttons out.
    ui.strip_watch->reveal = sub_mark(chosen);
  }
  const float offset = ui.strip_scroll.offset().x;
  const float most = ui.strip_scroll.max_offset().width;
  const LibraryReach reach = host.reach();
  const std::shared_ptr<controls::NamedMarks> marks = host.marks();

  ui::Div strip = ui::div()
                      .id("sub-strip")
                      .w_full()
                      .flex()
                      .flex_row()
                      .flex_nowrap()
                      .gap(4)
                      // The strip's scroll thumb runs in this room under the buttons, clear of their labels.
                      .padding_bottom(kThumbRoom)
                      .overflow_x_scroll()
                      .track_scroll(ui.strip_scroll);
  strip.on_scroll_wheel([reach, scroll = ui.strip_scroll](const ui::ScrollWheelEvent& event, ui::Window& window) {
    // The wheel's lines are the toolkit's 20 px lines, as its own scrolling counts them.
    const ui::Point delta = event.delta.pixels(20);
    ui::ScrollHandle handle = scroll;
    const std::optional<float> next = wheel_offset(handle.offset().x, handle.max_offset().width, delta);
    if (!next) return;
    handle.set_offset({*next, handle.offset().y});
    window.stop_propagation();
    (void)reach.update([](LibraryView&, LibraryHost& h) { h.notify(); });
  });
  for (const std::string_view label : library_tabs::sub_tabs(group)) {
    const std::string text(label);
    ui::Div button = ui::div()
                         .id(fmt::format("lib-sub-{}", label))
                         .relative()
                         .flex()
                         .flex_row()
                         .flex_none()
                         .items_center()
                         .justify_center()
                         .h(26)
                         .padding_left(10)
                         .padding_right(10)
                         .rounded(8)
                         .text_size(11.5f)
                         .child(ui::text(text).no_wrap());
    button = controls::face(std::move(button),
                            label == chosen ? controls::ControlKind::selected : controls::ControlKind::segment);
    button.on_click(reach.on<ui::ClickEvent>([text](LibraryView& v, ui::Window&, LibraryHost& h) {
      v.library.sub_tabs[v.library.group] = text;
      v.library.body_scroll.set_offset({0, 0});
      h.notify();
    }));
    button.child(controls::named_mark(fmt::format("lib-sub-{}", label), marks))
        .child(controls::named_mark(sub_mark(label), marks));
    strip.child(std::move(button));
  }

  ui::Div wrapper = ui::div().relative().w_full();
  wrapper.child(std::move(strip)).child(controls::named_mark("sub-strip", marks));
  const StripFades fades = strip_fades(offset, most);
  if (fades.left) wrapper.child(edge_fade(true));
  if (fades.right) wrapper.child(edge_fade(false));
  ui.strip_watch->drawn = -offset;
  // After each paint: the chosen button brought into view once laid out, and a redraw when the strip moved
  // since the fades were drawn.
  wrapper.child(ui::canvas([watch = ui.strip_watch, scroll = ui.strip_scroll, registry = marks](const ui::Bounds&,
                                                                                                ui::PaintContext& pc) {
                  ui::ScrollHandle handle = scroll;
                  ui::Window* window = pc.window();
                  if (watch->reveal) {
                    const auto button = registry->find(*watch->reveal);
                    const auto box = registry->find("sub-strip");
                    watch->reveal.reset();
                    if (button != registry->end() && box != registry->end()) {
                      const float now = handle.offset().x;
                      const float next = reveal_offset(now, button->second, box->second);
                      if (std::fabs(next - now) > 0.5f) {
                        handle.set_offset({next, handle.offset().y});
                        if (window) window->refresh();
                      }
                    }
                  }
                  if (std::fabs(-handle.offset().x - watch->drawn) > 0.5f && window) window->refresh();
                })
                    .absolute()
                    .top(0)
                    .left(0)
                    .size(0));
  return ui::AnyElement(std::move(wrapper));
}

}  // namespace corvelin::app::library_view
