/*
 * Tests two rules of a window's input. A listener runs inside the dispatch that called it, yet may
 * not start another dispatch or a draw from there, and a focus lasts only as long as some handle
 * to it. Results met inside callbacks are kept in locals and checked once the event is over.
 */
#include "ui/window/window_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/elements/styled_element.h"
#include "ui/testing/test_window.h"

namespace corvelin::ui {
namespace {

struct Ping : UnitAction<Ping> {
  static constexpr std::string_view kName = "test::Ping";
};

// Set only around the press and release below, so a listener run later, or on another thread,
// would log plain "click".
thread_local bool driving = false;

TEST(WindowInput, ListenersRunBeforeDispatchReturnsAndCannotDispatchAgain) {
  std::vector<std::string> log;
  std::optional<Result<void, WindowError>> nested_dispatch, nested_draw, dispatch_while_drawing;
  TestWindow window([&](Window& window) {
    // Only the first render tries this, so a later redraw cannot overwrite the result.
    if (!dispatch_while_drawing) dispatch_while_drawing = window.dispatch(MouseMoveEvent{{1, 1}});
    return AnyElement(div()
                          .size_full()
                          .on_action<Ping>([&](const Ping&, Window&) { log.emplace_back("action"); })
                          .on_click([&](const ClickEvent&, Window& window) {
                            log.push_back(driving ? "click while driving" : "click");
                            nested_dispatch = window.dispatch(MouseMoveEvent{{2, 2}});
                            nested_draw = window.draw_now();
                            // An action sent from a listener runs once this event has gone through.
                            ASSERT_TRUE(window.dispatch_action(Ping{}));
                            log.emplace_back("click done");
                          }));
  });
  driving = true;
  window.press({5, 5});
  window.release({5, 5});
  driving = false;
  EXPECT_EQ(log, (std::vector<std::string>{"click while driving", "click done", "action"}));
  EXPECT_EQ(nested_dispatch->error(), WindowError::dispatching);
  EXPECT_EQ(nested_draw->error(), WindowError::dispatching);
  EXPECT_EQ(dispatch_while_drawing->error(), WindowError::busy);
  EXPECT_EQ(message(WindowError::dispatching), "the window is already dispatching an event");

  // With no event under way the action has already run when dispatch_action returns.
  log.clear();
  ASSERT_TRUE(window->dispatch_action(Ping{}));
  EXPECT_EQ(log, (std::vector<std::string>{"action"}));
}

TEST(WindowInput, FocusEndsWithItsLastHandle) {
  TestWindow window([&](Window&) { return AnyElement(div()); });
  std::optional<FocusId> id;
  {
    const FocusHandle handle;
    const FocusHandle copy = handle;
    id = copy.id();
    window->focus(handle);
    EXPECT_TRUE(copy.is_focused(*window));
  }
  // This alone would also pass if the focus had moved to another id; the next line rules that out.
  EXPECT_NE(window->focused(), id);
  EXPECT_FALSE(window->focused());
}

}  // namespace
}  // namespace corvelin::ui
