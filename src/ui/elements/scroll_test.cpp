/*
 * Drives scrolling containers in a test window and checks the offsets, row bounds, paints, clicks
 * and extra frames that follow. The window calls a build lambda for its renders, and the lambdas
 * refer to handles and records outside them, which are therefore declared before the window. A
 * step changes the handle, the content or the wheel, `draw` lays that out, and the handle then
 * holds the clamped result.
 */
#include "ui/elements/scroll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "ui/elements/canvas.h"
#include "ui/testing/test_window.h"
#include "ui/widgets/layout_hook.h"

namespace corvelin::ui {
namespace {

// A list 100 high of rows 30 high; each row notes its bounds when laid out and whether it painted.
struct List {
  ScrollHandle handle;
  int rows = 20;
  std::map<int, Bounds> laid_out;
  std::vector<int> painted;

  // Clears both records first, so they tell of the latest render alone. The canvases keep `this`,
  // so the list must stay in place while the window can draw.
  AnyElement build() {
    laid_out.clear();
    painted.clear();
    std::vector<AnyElement> children;
    for (int i = 0; i < rows; ++i) {
      // `flex_none` keeps a row 30 high; the column could otherwise shrink its rows to fit and
      // leave nothing to scroll.
      children.emplace_back(div().h(30).flex_none().relative().child(
          canvas([this, i](const Bounds& b, PrepaintContext&) { laid_out[i] = b; },
                 [this, i](const Bounds&, PaintContext&) { painted.push_back(i); })
              .size_full()));
    }
    return AnyElement(div().size_full().child(
        div().id("list").w(100).h(100).flex_col().overflow_y_scroll().track_scroll(handle).children(children)));
  }
};

// A negative `lines` scrolls towards the end, 20 points a line.
ScrollWheelEvent wheel(Point at, float lines) { return ScrollWheelEvent{at, {{0, lines}, true}, {}}; }

TEST(Scroll, OffsetsClampAndScrollToTheEndAtTheNextLayout) {
  List list;
  TestWindow window([&](Window&) { return list.build(); });
  // 20 rows of 30 make 600, less the 100 in view.
  EXPECT_EQ(list.handle.max_offset(), (Size<float>{0, 500}));
  EXPECT_EQ(list.handle.offset(), (Point{0, 0}));

  struct Step {
    const char* what;
    std::function<void()> act;
    float offset;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The steps build on each other: 3 lines towards the end give -60, then 10 lines back would give
  // 140 and stop at 0. The shrink to 10 rows starts from -500 and lands on -(300 - 100) = -200; 2
  // rows are 60 high and fit, leaving 0.
  const Step steps[] = {
      {"the wheel towards the end",
       [&] {
         window.send(wheel({50, 50}, -3));
       },
       -60},
      {"the wheel past the start",
       [&] {
         window.send(wheel({50, 50}, 10));
       },
       0},
      {"set beyond the end",
       [&] {
         list.handle.set_offset({0, -1000});
       },
       -500},
      {"set positive",
       [&] {
         list.handle.set_offset({0, 40});
       },
       0},
      {"set to NaN",
       [&] {
         list.handle.set_offset({nan, nan});
       },
       0},
      {"to the end", [&] { list.handle.scroll_to_end(); }, -500},
      {"the content shrinks", [&] { list.rows = 10; }, -200},
      {"no overflow", [&] { list.rows = 2; }, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    window.draw();
    EXPECT_EQ(list.handle.offset().y, step.offset);
    EXPECT_EQ(list.handle.offset().x, 0);
    // Checked first, because indexing the map would add an empty entry for a row that was not laid
    // out.
    ASSERT_TRUE(list.laid_out.count(0));
    EXPECT_EQ(list.laid_out[0].origin.y, step.offset);
  }
}

// The inner list holds 160 in 80 and can move 80; the outer one holds 150 in 100 and can move 50.
TEST(Scroll, TheWheelGoesToTheInnermostContainerThatCanMove) {
  ScrollHandle outer;
  ScrollHandle inner;
  TestWindow window([&](Window&) {
    std::vector<AnyElement> rows;
    for (int i = 0; i < 4; ++i) rows.emplace_back(div().h(40).flex_none());
    return AnyElement(div().size_full().child(
        div().id("outer").w(100).h(100).flex_col().overflow_y_scroll().track_scroll(outer).child(
            div().flex_none().h(150).flex_col().child(
                div().id("inner").h(80).flex_col().overflow_y_scroll().track_scroll(inner).children(rows)))));
  });
  window.send(wheel({50, 40}, -2));  // the inner list moves first
  EXPECT_EQ(inner.offset().y, -40);
  EXPECT_EQ(outer.offset().y, 0);
  window.draw();
  window.send(wheel({50, 40}, -10));  // to its end (80)
  EXPECT_EQ(inner.offset().y, -80);
  window.draw();
  window.send(wheel({50, 40}, -1));  // it cannot move further: the outer one does
  EXPECT_EQ(inner.offset().y, -80);
  EXPECT_EQ(outer.offset().y, -20);
  window.draw();
  // The outer list has moved its content up by 20, so the inner one spans -20 to 60 and is still
  // under the pointer at 40.
  window.send(wheel({50, 40}, 1));  // back the other way, the inner one again
  EXPECT_EQ(inner.offset().y, -60);
  EXPECT_EQ(outer.offset().y, -20);
}

TEST(Scroll, OnlyVisibleRowsPaintWhileEveryRowIsLaidOut) {
  List list;
  list.rows = 2000;
  TestWindow window([&](Window&) { return list.build(); });
  // Puts the top of the view in the middle of row 1000, which spans 30000 to 30030. The view then
  // runs from 30015 to 30115 and ends inside row 1003, which starts at 30090.
  list.handle.set_offset({0, -30 * 1000 - 15});
  window.draw();
  EXPECT_EQ(list.laid_out.size(), 2000u);
  EXPECT_EQ(list.painted, (std::vector<int>{1000, 1001, 1002, 1003}));
  EXPECT_EQ(list.laid_out[1000].origin.y, -15);
}

TEST(Scroll, TheSeenSpanRunsFromTheOffsetAsTallAsTheLastLayoutGrownWithTheWindow) {
  EXPECT_EQ(ScrollHandle().seen(400).bottom, 400) << "before any layout, as tall as the window";
  List list;  // 100 high in a window 100 high
  TestWindow window([&](Window&) { return list.build(); }, {200, 100});
  struct Case {
    const char* what;
    float offset;
    float window_height;
    float top;
    float bottom;
  };
  // Worked from a container and a window both 100 high at the last layout. Nothing is drawn
  // between cases, so that layout stands for them all, and the positive offset reaches `seen`
  // unclamped.
  const Case cases[] = {
      {"as laid out", 0, 100, 0, 100},
      {"scrolled since", -60, 100, 60, 160},
      {"the window grown since", 0, 250, 0, 250},
      {"the window shrunk since", 0, 40, 0, 40},
      {"scrolled the wrong way", 25, 100, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.handle.set_offset({0, c.offset});
    const ScrollHandle::Seen seen = list.handle.seen(c.window_height);
    EXPECT_EQ(seen.top, c.top);
    EXPECT_EQ(seen.bottom, c.bottom);
  }
}

TEST(Scroll, AContainerShowingMoreThanItsSeenSpanAsksForAnotherFrame) {
  ScrollHandle handle;
  float height = 100;
  int rows = 20;
  bool ask = true;
  TestWindow window(
      [&](Window& w) {
        if (ask) (void)handle.seen(w.size().height);
        std::vector<AnyElement> children;
        for (int i = 0; i < rows; ++i) children.emplace_back(div().h(30).flex_none());
        return AnyElement(div().size_full().child(
            div().w(100).h(height).flex_col().overflow_y_scroll().track_scroll(handle).children(children)));
      },
      {200, 400});
  window.settle();
  struct Step {
    const char* what;
    std::function<void()> act;
    int frames;  // drawn after the first, as the loop would
  };
  // The steps carry on from one another. Made taller at offset -200, the container had 200 to 300
  // built and shows 200 to 450; scrolled to the end, it had 200 to 350 and shows 450 to 600. With
  // 8 rows the content is 240 high, so the offset goes from -450 to -90, above the span built.
  const Step steps[] = {
      {"the same layout", [] {}, 0},
      {"scrolled by the view",
       [&] {
         handle.set_offset({0, -200});
       },
       0},
      {"made taller", [&] { height = 250; }, 1},
      {"made shorter", [&] { height = 150; }, 0},
      {"scrolled to the end", [&] { handle.scroll_to_end(); }, 1},
      {"the content shrinks under the offset", [&] { rows = 8; }, 1},
      {"made taller by a view that builds all",
       [&] {
         ask = false;
         height = 400;
       },
       0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    const int before = window.renders();
    window.draw();
    window.settle();
    window.settle();
    // The draw itself is one render, so what remains are the frames that the layouts asked for.
    EXPECT_EQ(window.renders() - before - 1, step.frames);
  }
}

TEST(Scroll, RowsScrolledOutOfViewTakeNoClicks) {
  ScrollHandle handle;
  Log log;
  TestWindow window([&](Window&) {
    return AnyElement(div()
                          .size_full()
                          .flex_col()
                          .child(div().h(20).flex_none().on_click(recorder(log)("header")))
                          .child(div()
                                     .id("list")
                                     .h(60)
                                     .flex_none()
                                     .flex_col()
                                     .overflow_y_scroll()
                                     .track_scroll(handle)
                                     .child(div().h(40).flex_none().on_click(recorder(log)("first")))
                                     .child(div().h(100).flex_none())));
  });
  // The content is 140 high in a list of 60, so -30 is within the 80 it can move.
  handle.set_offset({0, -30});
  window.draw();
  // The first row now spans 20 to 30 inside the list and -10 to 20 above it, where the header is.
  window.press({10, 10});
  window.release({10, 10});
  window.press({10, 25});
  window.release({10, 25});
  EXPECT_EQ(log, (Log{"header", "first"}));
}

TEST(LayoutHook, HearsWindowBoundsOfAbsoluteAndScrolledElements) {
  ScrollHandle handle;
  Bounds absolute_box;
  Bounds scrolled_box;
  TestWindow window([&](Window&) {
    return AnyElement(
        div()
            .size_full()
            .child(div().absolute().left(30).top(12).w(40).h(10).child(
                layout_hook([&](const Bounds& b, PrepaintContext&) { absolute_box = b; })))
            .child(
                div().id("list").absolute().left(100).top(0).w(50).h(50).overflow_y_scroll().track_scroll(handle).child(
                    div().h(200).child(div().relative().margin_top(120).h(10).child(
                        layout_hook([&](const Bounds& b, PrepaintContext&) { scrolled_box = b; }))))));
  });
  EXPECT_EQ(absolute_box, (Bounds{{30, 12}, {40, 10}}));
  EXPECT_EQ(scrolled_box, (Bounds{{100, 120}, {50, 10}}));
  // The content can move 200 - 50 = 150, so -100 stands, and the hook hears 120 - 100 = 20.
  handle.set_offset({0, -100});
  window.draw();
  EXPECT_EQ(scrolled_box, (Bounds{{100, 20}, {50, 10}}));
}

}  // namespace
}  // namespace corvelin::ui
