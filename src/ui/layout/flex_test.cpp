/*
 * Checks where flexible box layout puts its boxes, against rectangles worked out by hand. The
 * table tests pass their cases to check(), which lays out each tree in a Frame of its own in a 200
 * x 100 window and compares the result box by box. Frame::lay_out turns elements into tree nodes,
 * computes the tree and reads back window rectangles, so an expected list runs depth first, a
 * parent before its children. Leaves made by words() act as text with round measurements and can
 * count how often they are measured. Tests that need more than rectangles, such as content sizes
 * or call counts, drive a Frame themselves.
 */
#include "ui/layout/flex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "ui/elements/styled_element.h"

namespace corvelin::ui {

// GoogleTest finds this overload through the argument's type, which is why it stands outside the
// unnamed namespace. Failed comparisons then show a readable rectangle, as in "(0, 15, 60 x 10)"
// with both origin coordinates first.
void PrintTo(const Bounds& b, std::ostream* os) {
  *os << "(" << b.origin.x << ", " << b.origin.y << ", " << b.size.width << " x " << b.size.height << ")";
}

namespace {

// Doubles as "no size given": a width of NaN leaves that axis automatic, which the scrolling test
// relies on, besides being a bad number to feed in.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Bounds at(float x, float y, float w, float h) { return Bounds{{x, y}, {w, h}}; }

// Only the two sizes are set, so in a row such an item still shrinks by default: two of 150 px in
// 200 px end at 100 each unless a limit or flex_shrink(0) says otherwise.
Div sized(float w, float h) { return div().w(w).h(h); }

// A text of `count` words, each 10 px wide, on lines 10 px tall: it wraps at whatever width it gets, so
// its min-content width is 10 and its max-content width 10 × count.
Leaf words(int count, int* calls = nullptr) {
  // Captures the counter's address, not its value, so the int has to outlive the layout. The count
  // goes up once per call of the measure, whatever sizes were asked for.
  return leaf([count, calls](KnownSize known, Size<AvailableSpace> room) {
    if (calls != nullptr) ++*calls;
    // Stays in force when the room is max-content: 1e6 px holds 100000 words on a line, far more
    // than the tests use, so the text does not wrap.
    float width = 1e6f;
    // A width already settled by the layout wins over the room around it, so the height belongs to
    // the width the box really gets.
    if (known.width) {
      width = *known.width;
    } else if (room.width.is_definite()) {
      width = room.width.value;
    } else if (room.width.kind == AvailableSpace::Kind::min_content) {
      // Zero width becomes one word per line below, which gives the min-content width of 10.
      width = 0;
    }
    // Only whole words fit: 35 px takes 3. The lower bound of 1 lets a word overflow a box
    // narrower than itself and keeps the next line from dividing by zero.
    const int per_line = std::max(1, static_cast<int>(std::floor(width / 10)));
    // Rounds up: 5 words at 3 per line give (5 + 2) / 3 = 2 lines. No words give no lines.
    const int lines = (count + per_line - 1) / per_line;
    // A known width is handed back unchanged, even when the words fill less of it. Otherwise the
    // width is that of the fullest line: 12 words in 45 px sit 4 to a line and report 40, not 45.
    // A known height is not looked at.
    return Size<float>{known.width.value_or(10.0f * std::min(count, per_line)), 10.0f * lines};
  });
}

// Owns the tree and the element states that one layout needs. The callback given to the states
// ignores its argument. A Frame can be used again, since lay_out empties the tree first, but the
// states carry over from one call to the next.
struct Frame {
  LayoutTree tree;
  ElementStates states{[](std::string_view) {}};

  // The window bounds of every box, in the order the elements were visited.
  std::vector<Bounds> lay_out(AnyElement root, Size<float> window = {200, 100}) {
    // Without this the nodes of an earlier call would stay and turn up in the returned list. The
    // bad-number test calls lay_out twice on one Frame and expects a single box from the second
    // call.
    tree.clear();
    ElementContext cx(tree, states);
    // Has to come before compute: this is what fills the tree, and it returns the node that
    // compute starts from.
    const NodeId node = root.request_layout(cx, kNoNode);
    tree.compute(node, window);
    std::vector<Bounds> all;
    // Node ids count up from 0 as elements are visited, so an index in the result is also the node
    // id. Boxes that are not displayed keep their place in the list.
    for (NodeId id = 0; id < tree.size(); ++id) all.push_back(tree.bounds(id));
    return all;
  }
};

// One row of a table. The tree is a function rather than an element, so it is built when its case
// runs and can be given away to lay_out, which takes its root by value.
struct Case {
  std::string name;
  std::function<AnyElement()> tree;
  std::vector<Bounds> expected;  // every box after the root, which fills the 200 x 100 window
};

// Allows a thousandth of a pixel per value, enough for thirds written as 53.3333. A NaN on either
// side makes a comparison false, so it never passes as near.
bool near(const Bounds& a, const Bounds& b) {
  constexpr float e = 1e-3f;
  return std::fabs(a.origin.x - b.origin.x) < e && std::fabs(a.origin.y - b.origin.y) < e &&
         std::fabs(a.size.width - b.size.width) < e && std::fabs(a.size.height - b.size.height) < e;
}

// The size check comes first because the loop indexes both lists with one counter. A failed ASSERT
// leaves only this function, so the caller goes on to its next case; the name tells which case
// failed, as many share one test.
void expect_bounds(const std::vector<Bounds>& actual, const std::vector<Bounds>& expected, const std::string& name) {
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_TRUE(near(actual[i], expected[i])) << name << ", box " << i << ": " << ::testing::PrintToString(actual[i])
                                              << " instead of " << ::testing::PrintToString(expected[i]);
  }
}

// Puts the root's rectangle in front of each expected list, so a case has to make its root fill
// the window with size_full(). A new Frame per case keeps element states from leaking into the
// next one.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Frame frame;
    std::vector<Bounds> expected{at(0, 0, 200, 100)};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expect_bounds(frame.lay_out(c.tree()), expected, c.name);
  }
}

// Keeps the order of the list, which is the order children() receives. A NaN in a size leaves that
// axis automatic.
std::vector<Div> boxes(std::initializer_list<Size<float>> sizes) {
  std::vector<Div> all;
  for (const Size<float> s : sizes) all.push_back(sized(s.width, s.height));
  return all;
}

// Growing, in the first case: bases of 20 and 40 leave 140 px free, split 1 to 3 into 35 and 105,
// so the items end 55 and 145 wide.
TEST(FlexLayout, SharesTheMainAxis) {
  check({
      {"grow splits the free room by factor",
       [] { return div().size_full().flex_row().child(sized(20, 10).flex_grow(1)).child(sized(40, 10).flex_grow(3)); },
       {at(0, 0, 55, 10), at(55, 0, 145, 10)}},
      {"shrink is weighted by the base size",
       [] {
         // The bases sum to 400, 200 too many. Factor times base weighs the items 150, 150 and
         // 200, so they give back 60, 60 and 80.
         return div()
             .size_full()
             .flex_row()
             .child(sized(150, 10))
             .child(sized(150, 10))
             .child(sized(100, 10).flex_shrink(2));
       },
       {at(0, 0, 90, 10), at(90, 0, 90, 10), at(180, 0, 20, 10)}},
      {"basis in px, percent, from the size and from the content",
       [] {
         // A quarter of 200 is 50, and three words measure 30. The bases add up to 160 and nothing
         // grows, so they are the final widths. Aligning to the start keeps the text 10 tall
         // instead of stretched to 100.
         return div()
             .size_full()
             .flex_row()
             .items_start()
             .child(div().flex_basis(50).h(10))
             .child(div().flex_basis(percent(25)).h(10))
             .child(sized(30, 10))
             .child(words(3));
       },
       {at(0, 0, 50, 10), at(50, 0, 50, 10), at(100, 0, 30, 10), at(130, 0, 30, 10)}},
      {"a maximum freezes the item and the others share what it left",
       [] {
         // Each item is first offered 100. The first is cut to 30 and frozen, and the whole 170
         // left goes to the second.
         return div().size_full().flex_row().child(div().flex_grow(1).max_w(30).h(10)).child(div().flex_grow(1).h(10));
       },
       {at(0, 0, 30, 10), at(30, 0, 170, 10)}},
      {"a minimum freezes the item and the others shrink further",
       [] { return div().size_full().flex_row().child(sized(150, 10).min_w(120)).child(sized(150, 10)); },
       {at(0, 0, 120, 10), at(120, 0, 80, 10)}},
      {"a minimum above the maximum wins",
       [] { return div().size_full().flex_row().items_start().child(sized(50, 10).min_w(80).max_w(60)); },
       {at(0, 0, 80, 10)}},
      {"equal shares from a zero basis whatever the content",
       [] { return div().size_full().flex_row().child(div().flex_1().child(words(2))).child(div().flex_1()); },
       {at(0, 0, 100, 100), at(0, 0, 100, 10), at(100, 0, 100, 100)}},
      {"gaps come off the free room",
       [] {
         // Two gaps of 20 leave 160 px, a third of which is 53.33. The second item starts after
         // one item and one gap, at 73.33.
         return div().size_full().flex_row().gap(20).child(div().flex_1()).child(div().flex_1()).child(div().flex_1());
       },
       {at(0, 0, 53.3333f, 100), at(73.3333f, 0, 53.3333f, 100), at(146.6667f, 0, 53.3333f, 100)}},
  });
}

// Flexible lengths resolved by hand, as the web does it: share the free room, clamp, freeze the items on
// the side of the total violation, share again what is left. Rows of 200; items 10 tall.
TEST(FlexLayout, ClampedItemsFreezeAndTheRestShareAgain) {
  // An empty box with no width has a base of 0, so the full 200 px is free and the shares are easy
  // to follow. The cases capture this by reference, which holds because check() runs them before
  // the test returns.
  const auto grower = [](float factor) { return div().flex_grow(factor).h(10); };
  check({
      {"a minimum met while growing: 100 each, the first held at 150, the second takes the 50 left",
       [&] { return div().size_full().flex_row().child(grower(1).min_w(150)).child(grower(1)); },
       {at(0, 0, 150, 10), at(150, 0, 50, 10)}},
      {"the same minimum on the second item",
       [&] { return div().size_full().flex_row().child(grower(1)).child(grower(1).min_w(150)); },
       {at(0, 0, 50, 10), at(50, 0, 150, 10)}},
      {"two maximums: both frozen, the third takes the 130 left",
       [&] {
         // The first share is 66.7 each, above both maximums, so both items freeze in the same
         // round and leave 200 - 70 = 130.
         return div().size_full().flex_row().child(grower(1).max_w(30)).child(grower(1).max_w(40)).child(grower(1));
       },
       {at(0, 0, 30, 10), at(30, 0, 40, 10), at(70, 0, 130, 10)}},
      {"violations both ways, more below the minimum: only the minimum freezes, the others share 80",
       [&] {
         // At 66.7 each, the minimum is missed by 53.3 and the maximum passed by 16.7. The total
         // is positive, so only the first item freezes, at 120. The other two then get 40 each,
         // and the maximum of 50 no longer matters.
         return div().size_full().flex_row().child(grower(1).min_w(120)).child(grower(1).max_w(50)).child(grower(1));
       },
       {at(0, 0, 120, 10), at(120, 0, 40, 10), at(160, 0, 40, 10)}},
      {"violations both ways, more above the maximum: only the maximum freezes, the others share 180",
       [&] {
         // Here the minimum is missed by 13.3 and the maximum passed by 46.7. The total is
         // negative, so the second item freezes at 20 and the others get 90 each, which meets the
         // minimum of 80 without clamping.
         return div().size_full().flex_row().child(grower(1).min_w(80)).child(grower(1).max_w(20)).child(grower(1));
       },
       {at(0, 0, 90, 10), at(90, 0, 20, 10), at(110, 0, 90, 10)}},
      {"a minimum that the second round satisfies on its own",
       [&] { return div().size_full().flex_row().child(grower(1).min_w(150)).child(grower(1).max_w(20)); },
       {at(0, 0, 180, 10), at(180, 0, 20, 10)}},
      {"grow factors summing to 1/2 hand out half the room",
       [&] { return div().size_full().flex_row().child(grower(0.25f)).child(grower(0.25f)); },
       {at(0, 0, 50, 10), at(50, 0, 50, 10)}},
      {"grow factors below 1 after a freeze: the second gets a quarter of the initial room",
       [&] { return div().size_full().flex_row().child(grower(0.25f).min_w(80)).child(grower(0.25f)); },
       {at(0, 0, 80, 10), at(80, 0, 50, 10)}},
      {"no free room: a maximum below the basis is met by shrinking, the other keeps its basis",
       [] {
         // After clamping the items would take 80 + 120, exactly the row, so there is nothing to
         // grow into and the grow factors are not used. The bases sum to 220; shrinking first
         // gives 90.9 and 109.1, the first is held at 80, and the second is worked out again as
         // 120.
         return div()
             .size_full()
             .flex_row()
             .child(sized(100, 10).max_w(80).flex_grow(1))
             .child(sized(120, 10).flex_grow(1));
       },
       {at(0, 0, 80, 10), at(80, 0, 120, 10)}},
      {"shrinking: a minimum on the second item, the first shrinks to 80",
       [] { return div().size_full().flex_row().child(sized(150, 10)).child(sized(150, 10).min_w(120)); },
       {at(0, 0, 80, 10), at(80, 0, 120, 10)}},
      {"shrinking: a maximum under the share freezes, the other gives back only 10",
       [] { return div().size_full().flex_row().child(sized(150, 10).max_w(60)).child(sized(150, 10)); },
       {at(0, 0, 60, 10), at(60, 0, 140, 10)}},
      {"shrinking: two minimums, the third shrinks to 20",
       [] {
         // Bases of 300 in 200 px ask 33.3 back from each item. The first two may give only 10, so
         // they freeze at 90 and the third gives the remaining 80.
         return div()
             .size_full()
             .flex_row()
             .child(sized(100, 10).min_w(90))
             .child(sized(100, 10).min_w(90))
             .child(sized(100, 10));
       },
       {at(0, 0, 90, 10), at(90, 0, 90, 10), at(180, 0, 20, 10)}},
  });
}

TEST(FlexLayout, AutomaticMinimumYieldsToClippedContent) {
  // Both items want 80 of a 100 px row and hold a 70 px child that does not shrink. The plain one
  // stops at its content's 70; the clipping one may go below and takes the rest.
  check({{"overflow hidden drops the automatic minimum",
          [] {
            // The last item keeps its 100, so the two of 80 must lose 60 between them. An even
            // split would make both 50; the first stops at 70 and the second drops to 30. Its
            // child keeps 70 and sticks out, since rectangles here are not clipped.
            return div()
                .size_full()
                .flex_row()
                .child(sized(80, 10).child(sized(70, 10).flex_shrink(0)))
                .child(sized(80, 10).overflow_hidden().child(sized(70, 10).flex_shrink(0)))
                .child(div().flex_basis(100).flex_shrink(0).h(10));
          },
          {at(0, 0, 70, 10), at(0, 0, 70, 10), at(70, 0, 30, 10), at(70, 0, 70, 10), at(100, 0, 100, 10)}},
         {"a text that may shrink wraps instead of overflowing",
          [] {
            // Only the first item can shrink, from 140 to the 100 px left over. Twenty words then
            // sit 10 to a line, which makes the text and its box 20 tall.
            return div()
                .size_full()
                .flex_row()
                .items_start()
                .child(div().w(140).min_w(0).child(words(20)))
                .child(sized(100, 10).flex_shrink(0));
          },
          {at(0, 0, 100, 20), at(0, 0, 100, 20), at(100, 0, 100, 10)}}});
}

TEST(FlexLayout, JustifiesContent) {
  struct Justified {
    std::string name;
    std::function<Div(Div)> justify;
    float a, b;  // left edges of two 40 px items in a 200 px row
  };
  // The two items leave 120 px. "Around" puts 30 on both sides of each item, giving 30 and 30 + 40
  // + 60 = 130. "Evenly" makes three spaces of 40, giving 40 and 120.
  const Justified cases[] = {
      {"start", [](Div d) { return std::move(d).justify_start(); }, 0, 40},
      {"end", [](Div d) { return std::move(d).justify_end(); }, 120, 160},
      {"center", [](Div d) { return std::move(d).justify_center(); }, 60, 100},
      {"between", [](Div d) { return std::move(d).justify_between(); }, 0, 160},
      {"around", [](Div d) { return std::move(d).justify_around(); }, 30, 130},
      {"evenly", [](Div d) { return std::move(d).justify_evenly(); }, 40, 120},
  };
  // Each way of justifying gets its own Frame and is applied to the row before the children are
  // added.
  for (const Justified& c : cases) {
    Frame frame;
    const auto all =
        frame.lay_out(c.justify(div().size_full().flex_row().items_start()).child(sized(40, 10)).child(sized(40, 10)));
    expect_bounds(all, {at(0, 0, 200, 100), at(c.a, 0, 40, 10), at(c.b, 0, 40, 10)}, c.name);
  }
  // Items that do not fit overflow both ends when centred, and the far end when spaced between.
  check({{"center overflows both ends",
          [] {
            // The items are 100 px too wide together. Centring halves that negative room, so the
            // first begins at -50 and the second ends at 250.
            return div()
                .size_full()
                .flex_row()
                .justify_center()
                .child(sized(150, 10).flex_shrink(0))
                .child(sized(150, 10).flex_shrink(0));
          },
          {at(-50, 0, 150, 10), at(100, 0, 150, 10)}},
         {"between falls back to the start",
          [] {
            // Negative room is not spread between the items: it would pull them over each other.
            // They are packed from 0 and the second runs past the far end.
            return div()
                .size_full()
                .flex_row()
                .justify_between()
                .child(sized(150, 10).flex_shrink(0))
                .child(sized(150, 10).flex_shrink(0));
          },
          {at(0, 0, 150, 10), at(150, 0, 150, 10)}}});
}

// Cases without an items_ call show the default, which is to stretch: a box with only a width
// becomes 100 tall in this window, while one with its own height keeps it.
TEST(FlexLayout, AlignsItems) {
  check({
      {"start", [] { return div().size_full().flex_row().items_start().child(sized(40, 10)); }, {at(0, 0, 40, 10)}},
      {"end", [] { return div().size_full().flex_row().items_end().child(sized(40, 10)); }, {at(0, 90, 40, 10)}},
      {"center", [] { return div().size_full().flex_row().items_center().child(sized(40, 10)); }, {at(0, 45, 40, 10)}},
      {"stretch fills the line, within the maximum",
       [] { return div().size_full().flex_row().child(div().w(40)).child(div().w(40).max_h(30)); },
       {at(0, 0, 40, 100), at(40, 0, 40, 30)}},
      {"a size of its own is not stretched",
       [] { return div().size_full().flex_row().child(sized(40, 10)); },
       {at(0, 0, 40, 10)}},
      {"align-self overrides the container",
       [] {
         // Each child is placed by its own setting, and the last, which has none, falls back to
         // the container's centre at (100 - 10) / 2 = 45. The box that stretches has no height
         // set, as a set height would be kept.
         return div()
             .size_full()
             .flex_row()
             .items_center()
             .child(sized(40, 10).self_end())
             .child(sized(40, 10).self_start())
             .child(div().w(40).self_stretch())
             .child(sized(40, 10));
       },
       {at(0, 90, 40, 10), at(40, 0, 40, 10), at(80, 0, 40, 100), at(120, 45, 40, 10)}},
      {"in a column the cross axis is horizontal",
       [] { return div().size_full().flex_col().items_end().child(sized(40, 10)).child(sized(60, 10).self_center()); },
       {at(160, 0, 40, 10), at(70, 10, 60, 10)}},
  });
}

TEST(FlexLayout, WrapsLines) {
  // Three 80 px items wrap two and one in a 200 x 100 row; the lines are 10 tall and 80 px are left over.
  struct Wrapped {
    std::string name;
    std::function<Div(Div)> content;
    float first, second;  // top of each line
  };
  // Stretching adds 40 to each line, so the second starts at 50 though the items stay 10 tall.
  // "Around" puts 20 on both sides of a line: 20, then 20 + 10 + 40 = 70. "Evenly" makes three
  // spaces of 26.7.
  const Wrapped cases[] = {
      {"stretch", [](Div d) { return std::move(d).content_stretch(); }, 0, 50},
      {"start", [](Div d) { return std::move(d).content_start(); }, 0, 10},
      {"end", [](Div d) { return std::move(d).content_end(); }, 80, 90},
      {"center", [](Div d) { return std::move(d).content_center(); }, 40, 50},
      {"between", [](Div d) { return std::move(d).content_between(); }, 0, 90},
      {"around", [](Div d) { return std::move(d).content_around(); }, 20, 70},
      {"evenly", [](Div d) { return std::move(d).content_evenly(); }, 80.0f / 3, 160.0f / 3 + 10},
  };
  for (const Wrapped& c : cases) {
    Frame frame;
    // Items are aligned to the start of their line, so an item's top is also the top of its line
    // even when lines are stretched.
    const auto all = frame.lay_out(c.content(div().size_full().flex_row().flex_wrap().items_start())
                                       .children(boxes({{80, 10}, {80, 10}, {80, 10}})));
    expect_bounds(all, {at(0, 0, 200, 100), at(0, c.first, 80, 10), at(80, c.first, 80, 10), at(0, c.second, 80, 10)},
                  c.name);
  }
  check({
      {"gaps between items and between lines; a line that fits exactly does not wrap",
       [] {
         // Three items and two gaps take 180 + 20 = 200, exactly the row, so only the fourth
         // wraps. Its line starts below the first line and the gap, at 10 + 5 = 15.
         return div().size_full().flex_row().flex_wrap().content_start().gap_x(10).gap_y(5).children(
             boxes({{60, 10}, {60, 10}, {60, 10}, {60, 10}}));
       },
       {at(0, 0, 60, 10), at(70, 0, 60, 10), at(140, 0, 60, 10), at(0, 15, 60, 10)}},
      {"an auto-height wrapping row is as tall as its lines",
       [] {
         // Two items and a gap need 244 px, more than 200, so there are two lines. The height is
         // 10 + 4 + 20 = 34, the gap counting between lines as well.
         return div().size_full().flex_col().child(
             div().flex_row().flex_wrap().gap(4).children(boxes({{120, 10}, {120, 20}})));
       },
       {at(0, 0, 200, 34), at(0, 0, 120, 10), at(0, 14, 120, 20)}},
  });
}

TEST(FlexLayout, BoxModel) {
  check({
      {"border box: padding and border are inside the size, the content box shrinks",
       [] {
         // The width comes from the content: 20 plus 28 of padding and 2 of border is 50. The
         // height stays at the 30 asked for. The child starts inside both edges, at 14 + 1 = 15
         // across and 1 down.
         return div().size_full().flex_row().items_start().child(
             div().flex_row().h(30).padding_x(14).border(1).child(sized(20, 10)));
       },
       {at(0, 0, 50, 30), at(15, 1, 20, 10)}},
      {"a size smaller than padding and border gives way to them",
       [] { return div().size_full().flex_row().items_start().child(sized(4, 4).padding(3).border(1)); },
       {at(0, 0, 8, 8)}},
      {"block stacks children full width; negative margins pull them back",
       [] {
         // A div with no flex direction stacks its children. The third would start at 20 and is
         // pulled up to 15, so it ends at 35, where the fourth follows. Side margins of 10 narrow
         // that one to 180.
         return div()
             .size_full()
             .child(div().h(10))
             .child(sized(50, 10))
             .child(div().h(20).margin_top(-5))
             .child(div().h(10).margin_x(10));
       },
       {at(0, 0, 200, 10), at(0, 10, 50, 10), at(0, 15, 200, 20), at(10, 35, 180, 10)}},
      {"a text stretched across a column wraps to its width",
       [] { return div().size_full().flex_col().child(div().w(35).child(words(5))); },
       {at(0, 0, 35, 20), at(0, 0, 35, 20)}},
      {"display none takes no room, nor do its children",
       [] {
         // The hidden box and its child still have nodes, so they appear in the list as empty
         // rectangles at the origin. The next item starts at 20 as if they were absent.
         return div()
             .size_full()
             .flex_row()
             .child(sized(20, 10))
             .child(sized(30, 10).display_none().child(sized(5, 5)))
             .child(sized(20, 10));
       },
       {at(0, 0, 20, 10), at(0, 0, 0, 0), at(0, 0, 0, 0), at(20, 0, 20, 10)}},
  });
}

// A box whose width is left to its content keeps within its limits, and its text is measured at the width
// the box keeps: its height holds every line drawn there, however much wider the room around it.
TEST(FlexLayout, TextIsMeasuredAtTheWidthItsBoxKeeps) {
  // Twelve words at 50 px sit 5 to a line and need 3 lines, 30 px. Measured at the window's 200 px
  // they would fit on one line and the box would be only 10 tall, cutting off the rest. The last
  // case is the reverse: 22 words fit one line at 250 px but would need two at 200.
  check({
      {"a column's item held to a maximum, not stretched across",
       [] { return div().size_full().flex_col().items_end().child(div().max_w(50).child(words(12))); },
       {at(150, 0, 50, 30), at(150, 0, 50, 30)}},
      {"beside a wider sibling",
       [] {
         // The maximum of 50 includes the padding, so the text is measured at 40: 4 words to a
         // line, again 3 lines. The wide sibling makes more room in the column but must not change
         // that.
         return div()
             .size_full()
             .flex_col()
             .items_end()
             .gap(2)
             .child(sized(180, 10))
             .child(div().max_w(50).padding_x(5).child(words(12)));
       },
       {at(20, 0, 180, 10), at(150, 12, 50, 30), at(155, 12, 40, 30)}},
      {"a text held to a maximum itself",
       [] { return div().size_full().flex_col().items_start().child(words(12).max_w(50)); },
       {at(0, 0, 50, 30)}},
      {"an absolutely placed box",
       [] { return div().size_full().relative().child(div().absolute().left(10).top(5).max_w(50).child(words(12))); },
       {at(10, 5, 50, 30), at(10, 5, 50, 30)}},
      {"a minimum wider than the room",
       [] { return div().size_full().flex_col().items_start().child(div().min_w(250).child(words(22))); },
       {at(0, 0, 250, 10), at(0, 0, 250, 10)}},
  });
}

TEST(FlexLayout, Percentages) {
  check({
      {"of the parent's content box",
       [] {
         // Padding leaves a content box of 180 x 80, so the first child is 90 x 20. The margin is
         // a tenth of 180, which moves the second to 10 + 18 = 28 and leaves it 162 wide.
         return div()
             .size_full()
             .flex_col()
             .padding(10)
             .child(div().w(percent(50)).h(percent(25)))
             .child(div().h(10).margin_left(percent(10)));
       },
       {at(10, 10, 90, 20), at(28, 30, 162, 10)}},
      {"of an indefinite parent size are automatic",
       [] {
         // While the parent is sized by its content, the percentage child adds nothing and the
         // sibling sets the width at 40. The child's width then resolves to half of that, 20. The
         // parent's height still depends on its content, so the child's stays automatic, 0 here.
         return div().size_full().flex_row().items_start().child(
             div().child(div().w(percent(50)).h(percent(50))).child(sized(40, 20)));
       },
       {at(0, 0, 40, 20), at(0, 0, 20, 0), at(0, 0, 40, 20)}},
      {"of a flexed or stretched parent resolve",
       [] {
         // The second child gets its height of 80 from flexing and its width of 200 from
         // stretching. Both count as definite, so half of each resolves, to 100 x 40.
         return div()
             .size_full()
             .flex_col()
             .child(div().h(20))
             .child(div().flex_1().flex_row().child(div().w(percent(50)).h(percent(50))));
       },
       {at(0, 0, 200, 20), at(0, 20, 200, 80), at(0, 20, 100, 40)}},
  });
}

// A box with percentages is often asked for against one parent box while its parent is measured and
// another once the parent is flexed; it must end with the sizes of the box it is placed in, in each axis.
TEST(FlexLayout, PercentagesFollowTheParentBoxTheyAreLastAskedAgainst) {
  check({
      {"a width measured against a content-sized parent, placed in the flexed one",
       [] {
         // The column gets 200 - 40 = 160 once flexed, and half of that is 80. The percentage
         // padding lies inside this width and does not add to it.
         return div()
             .size_full()
             .flex_row()
             .child(div().flex_1().flex_col().child(div().w(percent(50)).padding_left(percent(10)).h(10)))
             .child(sized(40, 10));
       },
       {at(0, 0, 160, 100), at(0, 0, 80, 10), at(160, 0, 40, 10)}},
      {"the same width, a height measured against none, placed in the flexed one",
       [] { return div().size_full().flex_col().child(div().flex_1().child(div().h(percent(50)).w(10))); },
       {at(0, 0, 200, 100), at(0, 0, 10, 50)}},
  });
}

// A measure may lay out a tree of its own while the outer pass is halfway through its containers.
TEST(FlexLayout, APassInsideAMeasureLeavesTheOuterPassIntact) {
  // Runs a whole layout in its own Frame and returns plain numbers, so nothing refers to the inner
  // tree once it is gone. Entry 0 is the inner root; entries 1 and 2 are its items, which give 30
  // + 20 = 50 wide.
  const auto nested = [](KnownSize, Size<AvailableSpace>) {
    Frame inner;
    const std::vector<Bounds> laid =
        inner.lay_out(div().flex_row().child(sized(30, 7)).child(sized(20, 9)), {500, 500});
    return Size<float>{laid[1].size.width + laid[2].size.width, 9};
  };
  check({{"a nested pass in a row in a column",
          [&] {
            // The leaf measures 9 tall but is stretched to 10, the height of the tallest item in
            // its row. The items after it start at 50 + 4 = 54 and 54 + 10 + 4 = 68, which would
            // come out wrong if the inner pass disturbed the outer one.
            return div()
                .size_full()
                .flex_col()
                .child(sized(200, 5))
                .child(div().flex_row().gap(4).child(leaf(nested)).child(sized(10, 10)).child(sized(12, 6)));
          },
          {at(0, 0, 200, 5), at(0, 5, 200, 10), at(0, 5, 50, 10), at(54, 5, 10, 10), at(68, 5, 12, 6)}}});
}

TEST(FlexLayout, PositionedElements) {
  check({
      {"absolute children sit in the padding box by their insets and take no room",
       [] {
         // Insets count from inside the 2 px border, over a box of 196 x 96, so 5 lands at 7. Left
         // and right of 0 together give a width of 196. The fourth box ends 19.6 short of 198 and
         // is 98 wide, so it starts at 80.4. The last has no left or right inset and starts where
         // the content does, at 12.
         return div()
             .size_full()
             .relative()
             .padding(10)
             .border(2)
             .child(div().absolute().top(5).left(5).size(20))
             .child(div().h(10))
             .child(div().absolute().left(0).right(0).bottom(0).h(10))
             .child(div().absolute().right(percent(10)).top(percent(50)).w(percent(50)).h(4))
             .child(div().absolute().top(0).child(words(3)));
       },
       {at(7, 7, 20, 20), at(12, 12, 176, 10), at(2, 88, 196, 10), at(80.4f, 50, 98, 4), at(12, 2, 30, 10),
        at(12, 2, 30, 10)}},
      {"without insets an absolute child is aligned like a lone item",
       [] {
         // The absolute box is centred and put at the bottom as if it were alone: (200 - 20) / 2 =
         // 90 and 100 - 20 = 80. It overlaps its sibling, which is centred without regard to it.
         return div()
             .size_full()
             .flex_row()
             .justify_center()
             .items_end()
             .child(sized(40, 10))
             .child(sized(20, 20).absolute());
       },
       {at(80, 90, 40, 10), at(90, 80, 20, 20)}},
      {"a relative inset moves the box after layout and its neighbours stay",
       [] {
         // The second box moves right and down from 20, yet the third still starts from 40. Right
         // and bottom insets move it the other way, to 36 and -2.
         return div()
             .size_full()
             .flex_row()
             .items_start()
             .child(sized(20, 10))
             .child(sized(20, 10).relative().top(1).left(3))
             .child(sized(20, 10).right(4).bottom(2));
       },
       {at(0, 0, 20, 10), at(23, 1, 20, 10), at(36, -2, 20, 10)}},
  });
}

TEST(FlexLayout, ContentSizeOfAScrollingBox) {
  // Node 0 is the root and node 1 the scrolling box, in visiting order. Their layouts are read
  // straight from the tree, because the rectangles do not include the content size.
  Frame frame;
  frame.lay_out(div().size_full().child(
      div().h(50).padding(5).overflow_y_scroll().children(boxes({{kNaN, 30}, {kNaN, 30}, {250, 30}}))));
  EXPECT_EQ(frame.tree.layout(1).size, (Size<float>{200, 50}));
  // Padding counts on both sides: 5 + 250 + 5 = 260 across, and 5 + 3 x 30 + 5 = 100 down, twice
  // the height of the box.
  EXPECT_EQ(frame.tree.layout(1).content_size, (Size<float>{260, 100}));
  // What overflows inside the scrolling box does not widen its parent's content, which stays at
  // the window's size.
  EXPECT_EQ(frame.tree.layout(0).content_size, (Size<float>{200, 100}));
}

TEST(FlexLayout, BadNumbersNeverBreakTheLayout) {
  check({
      {"NaN and infinite sizes are automatic, negative ones 0",
       [] {
         // The infinite width falls back to the content's 30. The limits of NaN and minus infinity
         // have no effect; a maximum counted as 0 would have given an empty box.
         return div()
             .size_full()
             .flex_row()
             .items_start()
             .child(div().w(kNaN).h(-5))
             .child(div().w(kInf).h(10).min_w(kNaN).max_w(-kInf).child(sized(30, 10)));
       },
       {at(0, 0, 0, 0), at(0, 0, 30, 10), at(0, 0, 30, 10)}},
      {"NaN gaps, padding, factors and insets count as 0",
       [] {
         // The two items fit the row, and with the bad values counted as 0 they sit side by side
         // at 0 and 20 as if none had been set.
         return div()
             .size_full()
             .flex_row()
             .gap(kNaN)
             .padding(kNaN)
             .items_start()
             .child(sized(20, 10).flex_grow(kNaN).flex_shrink(kInf))
             .child(sized(20, 10).relative().left(kNaN).margin(kNaN));
       },
       {at(0, 0, 20, 10), at(20, 0, 20, 10)}},
  });
  Frame frame;
  // A float ends near 3.4e38, so adding a few of these lengths, or multiplying one by a factor of
  // 1e38, would overflow to infinity, and infinities subtracted give NaN. Only finiteness is
  // checked, since no exact position is expected at this scale.
  for (const Bounds& b : frame.lay_out(div()
                                           .size_full()
                                           .flex_row()
                                           .flex_wrap()
                                           .gap(1e38f)
                                           .child(sized(1e38f, 10))
                                           .child(sized(1e38f, 10).flex_grow(1e38f).margin_left(-1e38f))
                                           .child(div().flex_basis(percent(1e38f))))) {
    EXPECT_TRUE(std::isfinite(b.origin.x) && std::isfinite(b.origin.y) && std::isfinite(b.size.width) &&
                std::isfinite(b.size.height));
  }
  // A window with a NaN or negative side is laid out as empty. The comparison is exact, with no
  // tolerance.
  EXPECT_EQ(frame.lay_out(div().size_full(), {kNaN, -3}), (std::vector<Bounds>{at(0, 0, 0, 0)}));
}

TEST(FlexLayout, DeepChainsLayOut) {
  // Built from the inside out: each turn moves the tree so far into a new column, leaving 1000
  // boxes around one text. If each level measured its child twice without reusing results, the
  // work would double per level and never finish.
  AnyElement inner = words(4);
  for (int i = 0; i < 1000; ++i) inner = div().flex_col().padding_left(0.1f).child(std::move(inner));
  Frame frame;
  const auto all = frame.lay_out(std::move(inner));
  // The text is visited last. A thousand paddings of 0.1 move it to 100 and leave 100 of the 200
  // px, wide enough for its 4 words on one line. The tolerance is wider than near() allows because
  // rounding adds up over the levels.
  EXPECT_NEAR(all.back().origin.x, 100, 0.05);
  EXPECT_NEAR(all.back().size.width, 100, 0.05);
  EXPECT_EQ(all.back().size.height, 10);
}

TEST(FlexLayout, MeasuresEachLeafAtMostTwice) {
  // A label, a text that takes the rest and may shrink, a wrapping group of chips, and below them a
  // long text cut to the width: each leaf is asked for its natural size and at most once more.
  int calls[5] = {};
  Frame frame;
  const auto all = frame.lay_out(
      div()
          .size_full()
          .flex_col()
          .child(div()
                     .flex_row()
                     .items_center()
                     .gap(4)
                     .child(words(3, &calls[0]))
                     .child(div().flex_1().min_w(0).child(words(30, &calls[1])))
                     .child(div().flex_row().flex_wrap().child(words(2, &calls[2])).child(words(5, &calls[3]))))
          .child(div().flex_row().child(words(40, &calls[4]).min_w(0).truncate())));
  // The limit holds for each leaf separately, so a leaf measured three times fails even if the
  // others are measured once.
  for (int c : calls) EXPECT_LE(c, 2);
  // The label's 30, the chips' 70 and two gaps of 4 leave 92 for the text: 9 words to a line, 4
  // lines, 40 tall. The label and the chips are centred on that, at 15. The long text is cut from
  // 400 to 200 px, where this measure reports two lines, so it is 20 tall.
  expect_bounds(all,
                {at(0, 0, 200, 100), at(0, 0, 200, 40), at(0, 15, 30, 10), at(34, 0, 92, 40), at(34, 0, 92, 40),
                 at(130, 15, 70, 10), at(130, 15, 20, 10), at(150, 15, 50, 10), at(0, 40, 200, 20), at(0, 40, 200, 20)},
                "measured");
}

}  // namespace
}  // namespace corvelin::ui
