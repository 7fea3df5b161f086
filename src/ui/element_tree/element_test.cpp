/*
 * Checks how state and text style reach elements during the layout walk, and how style refinements
 * stack. Probes placed in small trees record what the context gives them, in the order they are
 * visited. The frames of one test share a single ElementStates, so a count above 1 shows that
 * state was carried over from an earlier frame.
 */
#include "ui/elements/styled_element.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvelin::ui {
namespace {

// An element that records, while the tree is walked, its id path, its counter kept across frames and
// the text style in force for it.
struct Seen {
  std::string path;
  int count = 0;
  TextStyle text;
};

class Probe final : public StyledElement<Probe> {
 public:
  explicit Probe(std::vector<Seen>* seen) : seen_(seen) {}

  NodeId request_layout(ElementContext& cx, NodeId parent) override {
    // The scope comes first: the state, path and text style read below belong to this probe only
    // while it is open.
    const ElementContext::Scope scope(cx, id_, style_.text);
    node_ = cx.tree().add_node(parent, style_);
    // Without an id, state<int>() would reach the slot of the nearest ancestor that has one, so
    // such a probe records 0 instead.
    const int count = id_ ? ++cx.state<int>() : 0;
    seen_->push_back({path_text(cx.id_path()), count, cx.text_style()});
    return node_;
  }

 private:
  std::vector<Seen>* seen_;
};

struct Frames {
  std::vector<std::string> log;
  // The callback holds this object's address, so a Frames must stay where it was built.
  ElementStates states{[this](std::string_view line) { log.emplace_back(line); }};
  LayoutTree tree;

  std::vector<Seen> walk(const std::function<AnyElement(std::vector<Seen>*)>& view) {
    std::vector<Seen> seen;
    AnyElement root = view(&seen);
    tree.clear();
    states.begin_frame();
    // A new context for every frame leaves `states` as the only carrier of counts from one walk to
    // the next.
    ElementContext cx(tree, states);
    root.request_layout(cx, kNoNode);
    states.end_frame();
    return seen;
  }
};

TEST(ElementState, KeptWhileTheIdPathAppearsInConsecutiveFrames) {
  Frames frames;
  // Two elements share the id "a" under different ancestors; "b" leaves for one frame and comes back.
  const auto view = [](bool with_b) {
    return [with_b](std::vector<Seen>* seen) -> AnyElement {
      Div rows = div().id("list");
      rows.child(Probe(seen).id("a"));
      if (with_b) rows.child(Probe(seen).id("b"));
      rows.child(Probe(seen));
      return div().child(std::move(rows)).child(div().id("other").child(Probe(seen).id("a")));
    };
  };
  const auto counts = [](const std::vector<Seen>& seen) {
    std::vector<std::pair<std::string, int>> out;
    for (const Seen& s : seen) out.emplace_back(s.path, s.count);
    return out;
  };
  using Counts = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(counts(frames.walk(view(true))), (Counts{{"list / a", 1}, {"list / b", 1}, {"list", 0}, {"other / a", 1}}));
  EXPECT_EQ(counts(frames.walk(view(true))), (Counts{{"list / a", 2}, {"list / b", 2}, {"list", 0}, {"other / a", 2}}));
  EXPECT_EQ(counts(frames.walk(view(false))), (Counts{{"list / a", 3}, {"list", 0}, {"other / a", 3}}));
  // The frame without "b" erased its entry in end_frame, so its count restarts at 1 while both "a"
  // counts go on to 4.
  EXPECT_EQ(counts(frames.walk(view(true))), (Counts{{"list / a", 4}, {"list / b", 1}, {"list", 0}, {"other / a", 4}}));
  // The three are "list / a", "list / b" and "other / a"; the probe without an id adds no entry.
  EXPECT_EQ(frames.states.size(), 3u);
  EXPECT_TRUE(frames.log.empty());
}

TEST(ElementState, ADuplicatePathGetsFreshStateAndOneLine) {
  Frames frames;
  const auto view = [](std::vector<Seen>* seen) -> AnyElement {
    return div().id("row").child(Probe(seen).id(7)).child(Probe(seen).id(7)).child(Probe(seen).id("7"));
  };
  for (int frame = 1; frame <= 2; ++frame) {
    const std::vector<Seen> seen = frames.walk(view);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].count, frame);  // the first keeps its state
    EXPECT_EQ(seen[1].count, 1);      // the duplicate starts afresh every frame
    EXPECT_EQ(seen[2].count, frame);  // the text "7" is another id than the number 7
  }
  // One duplicate in each of two frames makes two lines; the text "7" adds none, although its path
  // prints the same.
  ASSERT_EQ(frames.log.size(), 2u);
  EXPECT_NE(frames.log[0].find("\"row / 7\""), std::string::npos) << frames.log[0];
}

TEST(ElementText, InheritedAndRefinedOnTheWayDown) {
  Frames frames;
  const std::vector<Seen> seen = frames.walk([](std::vector<Seen>* out) -> AnyElement {
    return div()
        .text_size(13)
        .text_colour(rgb(0xEDEDED))
        .child(div().font_weight(600).font_family("Mono").child(Probe(out).italic().truncate()))
        .child(Probe(out));
  });
  ASSERT_EQ(seen.size(), 2u);
  // The expected style gathers each level: size and colour from the root, weight and family from
  // the inner div, the rest from the probe itself, where truncate() sets both no_wrap and
  // ellipsis.
  TextStyle inner;
  inner.size = 13;
  inner.colour = rgb(0xEDEDED);
  // Copied before the inner changes are added, so it holds only what the root sets.
  TextStyle outer = inner;
  inner.weight = 600;
  inner.family = "Mono";
  inner.italic = true;
  inner.no_wrap = true;
  inner.ellipsis = true;
  EXPECT_EQ(seen[0].text, inner);
  EXPECT_EQ(seen[1].text, outer);  // a sibling sees none of its cousin's changes
}

TEST(StyleRefinement, StatesReplaceOnlyWhatTheySet) {
  Style style = div().padding(3).bg(rgb(0x111111)).border(1).border_colour(rgb(0x222222)).text_size(12).style();
  const StyleRefinement hover =
      StyleRefinement{}.bg(rgb(0x171717)).border_colour(rgb(0x2E2E2E)).text_colour(rgb(0xEDEDED)).shadow({});
  const StyleRefinement active = StyleRefinement{}.border_colour(rgb(0x222222)).top(1);
  // Order matters here: both refinements set the border colour, and the one applied last decides
  // it.
  refine(style, hover);
  refine(style, active);
  EXPECT_EQ(style.background, solid(rgb(0x171717)));
  EXPECT_EQ(style.border_colour, rgb(0x222222));  // the later state wins
  // Neither refinement sets border width, padding or text size, so the base values 1, 3 and 12
  // come through.
  EXPECT_EQ(style.border_widths.left, 1);
  EXPECT_EQ(style.padding.top, px(3));
  EXPECT_EQ(style.inset.top, px(1));
  EXPECT_EQ(style.text.size, 12);
  EXPECT_EQ(style.text.colour, rgb(0xEDEDED));
}

}  // namespace
}  // namespace corvelin::ui
