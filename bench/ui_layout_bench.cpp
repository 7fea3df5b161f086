// Laying out an editor-like window of about 2,000 boxes at 1280 x 800: a top bar, a scrolling sidebar
// of rows, a viewer with a picture in percentages and absolute handles over it, a timeline of tracks
// with absolutely placed clips, an inspector of sections with a wrapping row of chips, and a status
// bar. Leaves measure to fixed sizes. Goal: under 1 ms a layout (the element walk and the layout
// itself), each leaf measured at most twice.
//
// BM_LayOut lays out a tree built once, as a frame does after the view has built it; BM_BuildAndLayOut
// also builds the tree every time, as views do every frame. Counters: boxes, leaves, and the most
// measure calls any leaf had in one layout.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "ui/elements/styled_element.h"
#include "ui/layout/layout_tree.h"

namespace {

using namespace corvelin::ui;

// Measure calls of every leaf in the current layout.
struct Calls {
  // One slot per `label` call, in call order; `reset` zeroes the counts but keeps the slots, since
  // the leaves refer to them by index.
  std::vector<int> per_leaf;

  // `max_element` of an empty vector returns `end()`, which must not be dereferenced, so a window
  // without leaves gives 0.
  int max() const { return per_leaf.empty() ? 0 : *std::max_element(per_leaf.begin(), per_leaf.end()); }
  void reset() { std::fill(per_leaf.begin(), per_leaf.end(), 0); }
};

// A text-like leaf of a fixed size: `chars` characters 6.5 px wide on a 16 px line.
Leaf label(Calls& calls, int chars) {
  // The index is taken before `push_back`, so it names the slot just about to be added.
  const std::size_t index = calls.per_leaf.size();
  calls.per_leaf.push_back(0);
  // The lambda keeps an index, not a pointer to its slot, because later labels may reallocate the
  // vector. It holds `calls` by reference, so the `Calls` must outlive each layout of the element.
  // Both size arguments are ignored: 24 characters always measure 156 x 16.
  return leaf([&calls, index, chars](KnownSize, Size<AvailableSpace>) {
    ++calls.per_leaf[index];
    return Size<float>{6.5f * static_cast<float>(chars), 16};
  });
}

// A plain box with no measure function, so it counts among the boxes but not among the leaves.
Div icon(float side) { return div().size(side).flex_none(); }

Div top_bar(Calls& calls) {
  Div left = div().flex_row().items_center().gap(6);
  Div right = div().flex_row().items_center().gap(6);
  for (int i = 0; i < 8; ++i) {
    // Label lengths cycle through 4 to 8 characters, so the buttons differ in width (26 to 52 px
    // of text).
    left.child(div()
                   .id(i)
                   .flex_row()
                   .items_center()
                   .justify_center()
                   .h(30)
                   .padding_x(10)
                   .gap(6)
                   .rounded(8)
                   .border(1)
                   .child(icon(16))
                   .child(label(calls, 4 + i % 5)));
  }
  // Ids start at 100 to stay apart from the 0 to 7 of the left group.
  for (int i = 0; i < 4; ++i)
    right.child(div().id(100 + i).size(30).flex_row().items_center().justify_center().child(icon(16)));
  return div()
      .flex_row()
      .items_center()
      .justify_between()
      .h(44)
      .padding_x(12)
      .border_bottom(1)
      .flex_none()
      .child(std::move(left))
      .child(div().flex_1().min_w(0).flex_row().justify_center().child(label(calls, 24).truncate()))
      .child(std::move(right));
}

Div sidebar(Calls& calls) {
  Div list = div().id("library").w(240).flex_none().flex_col().overflow_y_scroll().padding(8).gap(2);
  // The rows alone need 120 * 28 = 3360 px, far more than the window is high, so `flex_none` is
  // what keeps them at 28 px instead of being squeezed to fit.
  for (int i = 0; i < 120; ++i) {
    list.child(div()
                   .id(i)
                   .flex_row()
                   .items_center()
                   .gap(8)
                   .h(28)
                   .padding_x(8)
                   .rounded(6)
                   .flex_none()
                   .child(icon(16))
                   .child(div().flex_1().min_w(0).child(label(calls, 10 + i % 17).truncate()))
                   .child(label(calls, 2)));
  }
  return list;
}

Div viewer(Calls& calls) {
  // The side panels take 240 + 320 of the 1280 px, leaving the viewer 720; 80% of that is 576, so
  // the 960 cap does not bind at this window size.
  Div picture = div().relative().w(percent(80)).h(percent(70)).max_w(960);
  for (int i = 0; i < 4; ++i) {
    // One handle per corner: `i % 2` picks left or right and `i < 2` top or bottom, so 0 to 3 are
    // top left, top right, bottom left and bottom right. The margins of -7 are half the 14 px
    // side, which centres each handle on its corner.
    picture.child(div()
                      .absolute()
                      .left(percent(i % 2 == 0 ? 0 : 100))
                      .top(percent(i < 2 ? 0 : 100))
                      .margin_left(-7)
                      .margin_top(-7)
                      .size(14)
                      .flex_row()
                      .items_center()
                      .justify_center()
                      .child(icon(9)));
  }
  // Pinned to both sides, the caption's outer box spans the picture, so centring its child centres
  // the caption whatever the text's width.
  picture.child(div().absolute().left(0).right(0).bottom(12).flex_row().justify_center().child(
      div().padding_x(8).padding_y(4).rounded(6).child(label(calls, 30))));
  return div()
      .id("viewer")
      .flex_1()
      .min_h(0)
      .relative()
      .flex_row()
      .items_center()
      .justify_center()
      .child(std::move(picture))
      .child(div().absolute().top(8).right(8).flex_row().gap(4).child(label(calls, 6)).child(label(calls, 8)));
}

Div timeline(Calls& calls) {
  // Sixteen tracks of 40 px need 640 px in a panel of 250; the rest is clipped but still laid out,
  // so it still costs time.
  Div tracks = div().id("timeline").h(250).flex_none().flex_col().overflow_hidden().border_top(1);
  for (int t = 0; t < 16; ++t) {
    Div lane = div().flex_1().relative().h_full().overflow_hidden();
    for (int c = 0; c < 12; ++c) {
      // A step of 95 px for clips 90 px wide leaves 5 px between neighbours, and each track is
      // shifted 7 px from the one above. The last clip of the last track starts at 11 * 95 + 15 *
      // 7 = 1150, well past the lane's visible width. Label lengths run from 5 to 13: clip 2 of
      // track 4 gets 5 + 10 % 9 = 6.
      lane.child(div()
                     .id(c)
                     .absolute()
                     .left(static_cast<float>(c * 95 + t * 7))
                     .w(90)
                     .top(3)
                     .bottom(3)
                     .rounded(4)
                     .padding_x(6)
                     .flex_row()
                     .items_center()
                     .overflow_hidden()
                     .child(label(calls, 5 + (c * 3 + t) % 9).truncate()));
    }
    tracks.child(div()
                     .id(t)
                     .flex_row()
                     .h(40)
                     .flex_none()
                     .border_bottom(1)
                     .child(div()
                                .w(160)
                                .flex_none()
                                .flex_row()
                                .items_center()
                                .gap(6)
                                .padding_x(8)
                                .child(icon(14))
                                .child(div().flex_1().min_w(0).child(label(calls, 9).truncate()))
                                .child(icon(14)))
                     .child(std::move(lane)));
  }
  return tracks;
}

Div inspector(Calls& calls) {
  Div panel = div().id("inspector").w(320).flex_none().flex_col().overflow_y_scroll().padding(12).gap(8);
  // Eight chips in a row of the cycle need 514 px before gaps, against 296 px inside the panel's
  // padding, so the row has to wrap.
  Div chips = div().flex_row().flex_wrap().gap(6).w_full().margin_bottom(4);
  for (int i = 0; i < 72; ++i) {
    chips.child(div().id(i).flex_none().flex_row().items_center().h(26).padding_x(10).rounded(8).border(1).child(
        label(calls, 3 + i % 8)));
  }
  panel.child(std::move(chips));
  for (int s = 0; s < 16; ++s) {
    Div section = div().id(s).flex_col().gap(2).padding_y(14).border_bottom(1).child(label(calls, 12).margin_bottom(6));
    for (int f = 0; f < 10; ++f) {
      // Names have 8 to 11 characters and values 6 to 25; section 15, row 9 gets a value of 6 + 24
      // % 20 = 10 characters, 65 px wide.
      section.child(div()
                        .flex_row()
                        .justify_between()
                        .items_center()
                        .gap(10)
                        .min_h(26)
                        .child(label(calls, 8 + f % 4).flex_none())
                        .child(div().flex_1().min_w(0).flex_row().justify_end().child(
                            label(calls, 6 + (s + f) % 20).truncate())));
    }
    panel.child(std::move(section));
  }
  return panel;
}

AnyElement window(Calls& calls) {
  // `label` only appends, so without this every rebuild would add another window's slots. A tree
  // built earlier from the same `Calls` must not be laid out afterwards: its indices would now
  // count for the new leaves.
  calls.per_leaf.clear();
  // The bars and the side panels have fixed sizes, and the `flex_1` boxes between them share out
  // what is left. The whole window has 870 leaves, 408 of them in the inspector.
  return div()
      .size_full()
      .flex_col()
      .relative()
      .text_size(13)
      .child(top_bar(calls))
      .child(div()
                 .flex_1()
                 .min_h(0)
                 .flex_row()
                 .child(sidebar(calls))
                 .child(div().flex_1().min_w(0).flex_col().child(viewer(calls)).child(timeline(calls)))
                 .child(inspector(calls)))
      .child(div()
                 .h(24)
                 .flex_none()
                 .flex_row()
                 .items_center()
                 .padding_x(12)
                 .gap(12)
                 .child(div().flex_1().min_w(0).child(label(calls, 60).truncate()))
                 .child(label(calls, 14)));
}

constexpr Size<float> kWindow{1280, 800};

void lay_out(AnyElement& root, LayoutTree& tree, ElementStates& states) {
  // The tree is reused between layouts, so the old nodes go first; otherwise `size()` would not be
  // one layout's count. The element walk must come before `compute`, which needs the root node it
  // returns, and lies between `begin_frame` and `end_frame` of the states.
  tree.clear();
  states.begin_frame();
  ElementContext cx(tree, states);
  const NodeId node = root.request_layout(cx, kNoNode);
  tree.compute(node, kWindow);
  states.end_frame();
}

// `most_calls` is passed in because `calls` holds the counts of the last layout only, while the
// counter covers all of them.
void report(benchmark::State& state, const LayoutTree& tree, const Calls& calls, int most_calls) {
  state.counters["boxes"] = static_cast<double>(tree.size());
  state.counters["leaves"] = static_cast<double>(calls.per_leaf.size());
  state.counters["max_measures_per_leaf"] = most_calls;
}

void BM_LayOut(benchmark::State& state) {
  Calls calls;
  AnyElement root = window(calls);
  LayoutTree tree;
  ElementStates states;
  int most = 0;
  for (auto _ : state) {
    // Without this the counts would add up over iterations, and the maximum would grow with the
    // run's length.
    calls.reset();
    lay_out(root, tree, states);
    most = std::max(most, calls.max());
    benchmark::DoNotOptimize(tree.bounds(0));
  }
  report(state, tree, calls, most);
}
BENCHMARK(BM_LayOut)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_BuildAndLayOut(benchmark::State& state) {
  Calls calls;
  LayoutTree tree;
  ElementStates states;
  int most = 0;
  for (auto _ : state) {
    // No `reset` is needed here, as `window` clears the slots and each label adds a zero. The root
    // is also destroyed inside the loop, so its teardown is part of the measured time.
    AnyElement root = window(calls);
    lay_out(root, tree, states);
    most = std::max(most, calls.max());
    benchmark::DoNotOptimize(tree.bounds(0));
  }
  report(state, tree, calls, most);
}
BENCHMARK(BM_BuildAndLayOut)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
