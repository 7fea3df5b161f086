#include "ui/widgets/tooltip.h"

#include "ui/elements/text_element.h"
#include "ui/theme/theme.h"
#include "ui/widgets/anchored.h"
#include "ui/window/overlays.h"
#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::ui {
namespace {

// Below and to the right of the pointer, clear of its arrow.
constexpr Point kOffset{10, 18};
constexpr float kMargin = 8;

// The element the pointer rests on, in the window.
struct TooltipState {
  std::optional<InteractionKey> over;
  std::string text;
  Point at;  // the pointer when it last moved over the element
  Instant since{};
  bool shown = false;
  // Pressed since the pointer last moved: the press answers the element (a popover it opens, say), and its tip
  // would come over that answer, so none shows until the pointer moves again.
  bool pressed = false;
  std::optional<Instant> timer;  // when the pending timer brings a frame
};

std::chrono::nanoseconds delay_of(Delay delay) { return std::chrono::nanoseconds(delay.total_nanoseconds()); }

// One timer at a time: a frame it brings before the pointer has rested long enough sets the next.
void refresh_by(Window& window, TooltipState& s, Instant now) {
  if (s.timer && *s.timer > now) return;
  const Instant due = s.since + delay_of(kTooltipDelay);
  s.timer = due;
  const Delay delay = Delay::from_nanoseconds(std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count());
  Dispatcher& dispatcher = window.app().dispatcher();
  // Timers run off the main thread; the window is refreshed on it.
  dispatcher.dispatch_after(
      delay, [&dispatcher, refresh = window.refresher()] { dispatcher.dispatch_on_main_thread(refresh); });
}

}  // namespace

Interactivity::Registration tooltip_listener(std::string text) {
  return [text = std::move(text)](InputFrame& frame, const Hitbox& hitbox, const InteractionKey& key) {
    frame.on_mouse_event<MouseMoveEvent>(
        [text, hitbox, key](const MouseMoveEvent& e, DispatchPhase phase, Window& window) {
          // In the capture phase, in the order tooltips were given: the last given speaks.
          if (phase != DispatchPhase::capture) return;
          TooltipState& s = window.kept<TooltipState>();
          const bool hovered = hitbox.is_hovered(window);
          if (!hovered) {
            if (s.over == key) {
              if (s.shown) window.refresh();
              s = TooltipState{};
            }
            return;
          }
          s.text = text;
          if (s.over == key && s.shown) return;
          s.pressed = false;
          // From here the window may show a tooltip over its tree.
          set_overlay_source(window.app(), OverlayLayer::tooltip, tooltip_overlay);
          s.over = key;
          s.at = e.position;
          s.since = window.app().dispatcher().now();
          refresh_by(window, s, s.since);
        });
    frame.on_mouse_event<MouseDownEvent>([key](const MouseDownEvent&, DispatchPhase phase, Window& window) {
      TooltipState& s = window.kept<TooltipState>();
      if (phase != DispatchPhase::capture || s.over != key) return;
      if (s.shown) window.refresh();
      s.shown = false;
      s.pressed = true;
    });
    frame.on_mouse_event<MouseExitEvent>([key](const MouseExitEvent&, DispatchPhase phase, Window& window) {
      TooltipState& s = window.kept<TooltipState>();
      if (phase != DispatchPhase::capture || s.over != key) return;
      if (s.shown) window.refresh();
      s = TooltipState{};
    });
  };
}

std::optional<AnyElement> tooltip_overlay(Window& window) {
  TooltipState& s = window.kept<TooltipState>();
  if (!s.over) return std::nullopt;
  // Gone with its element, or with the pointer.
  if (!window.input().hovered_element(*s.over)) {
    s = TooltipState{};
    return std::nullopt;
  }
  if (s.pressed) return std::nullopt;
  const Instant now = window.app().dispatcher().now();
  const auto rested = now - s.since;
  if (!s.shown && rested < delay_of(kTooltipDelay)) {
    refresh_by(window, s, now);
    return std::nullopt;
  }
  s.shown = true;
  const Theme& colours = theme(&window);
  return AnyElement(anchored()
                        .position({s.at.x + kOffset.x, s.at.y + kOffset.y})
                        .snap_to_window_with_margin(kMargin)
                        .child(div()
                                   .bg(colours.popover)
                                   .text_colour(colours.popover_foreground)
                                   .border(1)
                                   .border_colour(colours.border)
                                   .rounded(6)
                                   .padding_x(8)
                                   .padding_y(4)
                                   .text_size(12)
                                   .child(text(s.text).no_wrap())));
}

}  // namespace corvelin::ui
