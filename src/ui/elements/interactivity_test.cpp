#include "ui/elements/interactivity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/elements/canvas.h"
#include "ui/testing/test_window.h"

namespace corvelin::ui {
namespace {

TEST(StateStyles, ApplyInTheOrderFocusGroupHoverHoverActive) {
  StateStyles states;
  states.focus = StyleRefinement().w(1).h(1);
  states.group_hover = {{"near", StyleRefinement().w(2)}, {"far", StyleRefinement().w(3).opacity(0.5f)}};
  states.hover = StyleRefinement().w(4);
  states.active = StyleRefinement().w(5);
  struct Case {
    StateFlags flags;
    std::vector<std::string_view> hovered_groups;
    Length width;
    Length height;
    float opacity;
  };
  const Length none = automatic();
  const Case cases[] = {
      {{}, {}, none, none, 1},
      {{.keyboard_focused = true}, {}, px(1), px(1), 1},
      {{.keyboard_focused = true}, {"near"}, px(2), px(1), 1},
      {{.keyboard_focused = true}, {"near", "far"}, px(3), px(1), 0.5f},  // in the order the groups were given
      {{.keyboard_focused = true, .hovered = true}, {"near"}, px(4), px(1), 1},
      {{.keyboard_focused = true, .hovered = true, .active = true}, {"far"}, px(5), px(1), 0.5f},
      {{.active = true}, {}, px(5), none, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    Style style;
    apply_state_styles(style, states, c.flags, [&](std::string_view group) {
      return std::find(c.hovered_groups.begin(), c.hovered_groups.end(), group) != c.hovered_groups.end();
    });
    EXPECT_EQ(style.size.width, c.width);
    EXPECT_EQ(style.size.height, c.height);
    EXPECT_EQ(style.opacity, c.opacity);
  }
}

// A box whose laid-out width shows which of its state styles applied, with an icon inside whose width
// shows whether its group is hovered.
struct Probe {
  FocusHandle focus;
  std::optional<float> box_width;
  std::optional<float> icon_width;
  std::vector<bool> hovers;

  AnyElement build() {
    const auto measure = [](std::optional<float>& width) {
      return canvas([&width](const Bounds& bounds, PrepaintContext&) { width = bounds.size.width; }, nullptr)
          .size_full();
    };
    return AnyElement(
        div().size_full().child(div()
                                    .id("box")
                                    .group("bezel-control")
                                    .absolute()
                                    .left(10)
                                    .top(10)
                                    .w(50)
                                    .h(50)
                                    .track_focus(focus)
                                    .focus_style(StyleRefinement().w(60))
                                    .hover_style(StyleRefinement().w(80))
                                    .active_style(StyleRefinement().w(90))
                                    .cursor(CursorStyle::pointing_hand)
                                    .on_hover([this](bool hovered, Window&) { hovers.push_back(hovered); })
                                    .child(measure(box_width))
                                    .child(div()
                                               .absolute()
                                               .w(10)
                                               .h(10)
                                               .group_hover_style("bezel-control", StyleRefinement().w(20))
                                               .child(measure(icon_width)))));
  }
};

TEST(Interactivity, StatesReachTheNextFrameAndOnlyChangesAskForOne) {
  Probe probe;
  TestWindow window([&](Window&) { return probe.build(); });
  struct Step {
    const char* what;
    std::optional<PlatformInput> event;
    bool frame;  // the step asks for a frame
    float box;
    float icon;
    CursorStyle cursor;
  };
  const Step steps[] = {
      {"the pointer away from the box", MouseMoveEvent{{150, 80}}, false, 50, 10, CursorStyle::arrow},
      {"over the box", MouseMoveEvent{{20, 20}}, true, 80, 20, CursorStyle::pointing_hand},
      {"within the box", MouseMoveEvent{{25, 25}}, false, 80, 20, CursorStyle::pointing_hand},
      {"pressed", MouseDownEvent{{25, 25}}, true, 90, 20, CursorStyle::pointing_hand},
      {"held while moving within", MouseMoveEvent{{26, 25}, MouseButton::left}, false, 90, 20,
       CursorStyle::pointing_hand},
      {"released", MouseUpEvent{{26, 25}}, true, 80, 20, CursorStyle::pointing_hand},
      {"out of the window", MouseExitEvent{}, true, 50, 10, CursorStyle::arrow},
      // Focus shows only after a key, and hides again after a press.
      {"focused", std::nullopt, true, 50, 10, CursorStyle::arrow},
      {"a key", KeyDownEvent{*parse_keystroke("x")}, true, 60, 10, CursorStyle::arrow},
      {"another key", KeyDownEvent{*parse_keystroke("y")}, false, 60, 10, CursorStyle::arrow},
      {"a press elsewhere", MouseDownEvent{{150, 80}}, true, 50, 10, CursorStyle::arrow},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int before = window.renders();
    if (step.event) {
      window.send(*step.event);
    } else {
      window->focus(probe.focus);
    }
    window.settle();
    EXPECT_EQ(window.renders(), before + (step.frame ? 1 : 0));
    EXPECT_EQ(probe.box_width, step.box);
    EXPECT_EQ(probe.icon_width, step.icon);
    EXPECT_EQ(window->cursor_style(), step.cursor);
  }
  EXPECT_EQ(probe.hovers, (std::vector<bool>{true, false}));
}

TEST(Interactivity, ElementsMovedUnderAStillPointerAreHoveredInTheNextFrame) {
  float left = 100;
  std::optional<float> width;
  TestWindow window([&](Window&) {
    return AnyElement(div().size_full().child(
        div()
            .absolute()
            .left(left)
            .w(20)
            .h(20)
            .hover_style(StyleRefinement().w(40))
            .child(canvas([&](const Bounds& bounds, PrepaintContext&) { width = bounds.size.width; }, nullptr)
                       .size_full())));
  });
  window.move({5, 5});
  window.settle();
  EXPECT_EQ(width, 20);
  left = 0;
  const int before = window.renders();
  window.draw();  // drawn with the box under the pointer, as it was not hovered before
  EXPECT_EQ(width, 20);
  window.settle();  // the frame saw it was stale and asked for another
  EXPECT_EQ(window.renders(), before + 2);
  EXPECT_EQ(width, 40);
}

}  // namespace
}  // namespace corvelin::ui
