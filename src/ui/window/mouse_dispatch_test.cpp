/*
 * Sends synthetic pointer events to a test window and compares what its listeners logged with the
 * expected order. The window tests cover the two dispatch phases, occlusion, how long window-wide
 * listeners live and how a press and a release pair into a click. The click counter is tested by
 * itself, with plain numbers and no window. Where one window serves a whole table of cases, the
 * log is cleared between them but the window's input state carries over.
 */
#include "ui/window/mouse_dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/elements/canvas.h"
#include "ui/testing/test_window.h"

namespace corvelin::ui {
namespace {

// The root is painted first, then the canvas, then the inner box. Element listeners log in the
// bubble phase, so a press at (20, 20) gives the canvas's capture entry, then inner, the canvas's
// bubble entry and root: the reverse of paint order.
TEST(MouseDispatch, CaptureInPaintOrderThenBubbleInReverse) {
  struct Case {
    PlatformInput event;
    const char* stops;  // the listener that stops the event, if any
    Log log;
  };
  const MouseDownEvent on_inner{{20, 20}};
  // The inner box spans 10 to 60 on both axes, so (150, 50) misses it and reaches just the root
  // and the canvas. A right press leaves both element listeners silent, as they ask for the left
  // button. A position with NAN or INFINITY reaches nobody, not even the window-wide listener.
  const Case cases[] = {
      {on_inner, "", {"window capture", "inner", "window bubble", "root"}},
      {on_inner, "inner", {"window capture", "inner"}},
      {on_inner, "window capture", {"window capture"}},  // how a guard holds input back
      {MouseDownEvent{{150, 50}}, "", {"window capture", "window bubble", "root"}},
      {MouseDownEvent{{20, 20}, MouseButton::right}, "", {"window capture", "window bubble"}},
      {MouseDownEvent{{NAN, 20}}, "", {}},
      {MouseDownEvent{{20, INFINITY}}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    Log log;
    const std::string stops = c.stops;
    const auto element = [&](std::string name) {
      return [&, name](const MouseDownEvent&, Window& window) {
        log.push_back(name);
        if (name == stops) window.stop_propagation();
      };
    };
    // Built anew for each case, because the tree's listeners capture that case's log and stops by
    // reference.
    TestWindow window([&](Window&) {
      return AnyElement(
          div()
              .size_full()
              .on_mouse_down(MouseButton::left, element("root"))
              .child(canvas([&](const Bounds&, PaintContext& cx) {
                // Registered while the canvas paints, for the whole window: it hears both phases
                // wherever the pointer is, and is told which phase it is in.
                cx.window()->on_mouse_event([&](const MouseDownEvent&, DispatchPhase phase, Window& window) {
                  const std::string name = phase == DispatchPhase::capture ? "window capture" : "window bubble";
                  log.push_back(name);
                  if (name == stops) window.stop_propagation();
                });
              }))
              .child(div().absolute().left(10).top(10).size(50).on_mouse_down(MouseButton::left, element("inner"))));
    });
    window.send(c.event);
    EXPECT_EQ(log, c.log);
  }
}

// The base covers x from 0 to 100 and the popover 50 to 150, so 25 is over the base alone, 75 over
// both and 175 over neither. The outside listener logs ahead of "window" although the canvas is
// painted after the popover, which shows that it runs in the capture phase.
TEST(MouseDispatch, OccludingElementsHideWhatLiesBeneath) {
  Log log;
  const auto record = recorder(log);
  TestWindow window([&](Window&) {
    return AnyElement(
        div()
            .size_full()
            .child(div()
                       .absolute()
                       .size(100)
                       .on_mouse_down(MouseButton::left, record("base"))
                       .on_scroll_wheel(record("base scroll"))
                       .on_pinch(record("base pinch")))
            .child(div().absolute().left(50).size(100).occlude().on_mouse_down_outside(record("popover outside")))
            .child(canvas([&](const Bounds&, PaintContext& cx) {
              cx.window()->on_mouse_event([&](const MouseDownEvent&, DispatchPhase phase, Window&) {
                // Logging one phase gives one entry a press, and its place shows where the bubble
                // pass began.
                if (phase == DispatchPhase::bubble) log.emplace_back("window");
              });
            })));
  });
  struct Case {
    PlatformInput event;
    Log log;
  };
  // Wheel and pinch events obey the same occlusion as presses. The wheel case with NAN in its
  // delta logs nothing although its position is over the base: the amount is checked as well as
  // the position.
  const Case cases[] = {
      {MouseDownEvent{{25, 50}}, {"popover outside", "window", "base"}},
      {MouseDownEvent{{75, 50}}, {"window"}},  // over both: the popover occludes the base
      {MouseDownEvent{{175, 50}}, {"popover outside", "window"}},
      {ScrollWheelEvent{{25, 50}, {{0, 1}, true}}, {"base scroll"}},
      {ScrollWheelEvent{{75, 50}, {{0, 1}, true}}, {}},
      {ScrollWheelEvent{{25, 50}, {{NAN, 1}, false}}, {}},
      {PinchEvent{{25, 50}, 0.1f}, {"base pinch"}},
      {PinchEvent{{75, 50}, 0.1f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    // The same window serves every case, so entries of the case before must go first.
    log.clear();
    window.send(c.event);
    EXPECT_EQ(log, c.log);
  }
}

TEST(MouseDispatch, WindowWideListenersLiveOneFrame) {
  int heard = 0;
  bool listen = true;
  TestWindow window([&](Window&) {
    return AnyElement(div().size_full().child(canvas([&](const Bounds&, PaintContext& cx) {
      if (!listen) return;
      cx.window()->on_mouse_event([&](const MouseMoveEvent&, DispatchPhase phase, Window&) {
        // A listener is called once in each phase; counting capture alone makes one move add one.
        if (phase == DispatchPhase::capture) ++heard;
      });
    })));
  });
  window.move({300, 300});  // outside the window too
  EXPECT_EQ(heard, 1);
  // The next frame registers no listener, and the old one must go with the frame that held it: the
  // move after the draw leaves heard at 1.
  listen = false;
  window.draw();
  window.move({5, 5});
  EXPECT_EQ(heard, 1);
  // Registered outside a frame, a listener has no frame to live in.
  window->on_mouse_event([&](const MouseMoveEvent&, DispatchPhase, Window&) { ++heard; });
  // The listener just registered has no phase test, so had it been kept, this one move would have
  // added two.
  window.move({6, 6});
  EXPECT_EQ(heard, 1);
}

TEST(MouseDispatch, AClickIsAPressAndAReleaseOnOneElement) {
  Log log;
  TestWindow window([&](Window&) {
    const auto clicked = [&log](const char* name) {
      return [&log, name](const ClickEvent& click, Window&) {
        // The count logged comes from the events themselves, written by hand in the cases, and not
        // from a ClickCounter.
        log.push_back(std::string(name) + " " + std::to_string(click.click_count()));
      };
    };
    return AnyElement(div()
                          .size_full()
                          .child(div()
                                     .id("a")
                                     .absolute()
                                     .size(50)
                                     .on_click(clicked("a"))
                                     .active_style(StyleRefinement().bg(rgb(0xFF0000))))
                          .child(div().id("b").absolute().left(100).size(50).on_click(clicked("b"))));
  });
  const Point a{20, 20};
  const Point b{120, 20};
  struct Case {
    std::vector<PlatformInput> events;
    bool draw_between;  // a frame is drawn after the press, as the pressed style asks
    Log log;
  };
  // Leaving the element and coming back before the release still clicks, while releasing over "b"
  // clicks neither. The last case is a release alone: since the window is shared, it also shows
  // that no press of an earlier case is still waiting.
  const Case cases[] = {
      {{MouseDownEvent{a}, MouseUpEvent{a}}, false, {"a 1"}},
      {{MouseDownEvent{a, MouseButton::left, 2}, MouseUpEvent{a, MouseButton::left, 2}}, false, {"a 2"}},
      {{MouseDownEvent{a}, MouseUpEvent{a}}, true, {"a 1"}},
      {{MouseDownEvent{a}, MouseUpEvent{b}}, false, {}},
      {{MouseDownEvent{a}, MouseMoveEvent{b}, MouseMoveEvent{a}, MouseUpEvent{a}}, false, {"a 1"}},
      {{MouseDownEvent{a, MouseButton::right}, MouseUpEvent{a, MouseButton::right}}, false, {}},
      {{MouseUpEvent{a}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    log.clear();
    for (const PlatformInput& event : c.events) {
      window.send(event);
      // The tree is built again between press and release, so the click has to be found on an
      // element that is not the object that was pressed.
      if (c.draw_between) window.draw();
    }
    EXPECT_EQ(log, c.log);
  }
}

TEST(ClickCounter, CountsPressesCloseInTimeAndPlace) {
  struct Press {
    Point at;
    MouseButton button;
    std::uint64_t ms;
    int count;
  };
  // The second press is hypot(2, 3), about 3.6 pixels, and 300 ms from the first, within the slop
  // of 4 and the interval of 500. The fourth comes 600 ms after the third, and the fifth lies 4.1
  // pixels from the fourth, so both start again at 1.
  const Press presses[] = {
      {{10, 10}, MouseButton::left, 1000, 1},     {{12, 13}, MouseButton::left, 1300, 2},
      {{10, 10}, MouseButton::left, 1500, 3},     {{10, 10}, MouseButton::left, 2100, 1},     // too late
      {{14.1f, 10}, MouseButton::left, 2200, 1},                                              // too far
      {{14.1f, 10}, MouseButton::right, 2300, 1},                                             // another button
      {{14.1f, 10}, MouseButton::right, 2400, 2}, {{14.1f, 10}, MouseButton::right, 100, 1},  // clock went back
  };
  ClickCounter counter;
  for (const Press& press : presses) {
    EXPECT_EQ(counter.press(press.at, press.button, press.ms, 500), press.count) << press.ms;
    // A release asks for the count after its press, so last() must agree with what press() just
    // returned.
    EXPECT_EQ(counter.last(), press.count);
  }
}

}  // namespace
}  // namespace corvelin::ui
