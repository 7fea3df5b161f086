// Where the toolbar's Create opens, and the key hints its tooltips carry.

#include "app/editor/timeline/timeline_toolbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/timeline/timeline.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::editor {
namespace {

using namespace test_timeline;

// Screen t1 (0-4) linked with Mic m1 (0-3) in g1; B-roll r1 (5-7) in g2; r2 (8-9) on its own.
std::shared_ptr<const Project> sample() {
  // In media_clip the numbers are start and length, so r1 runs from 5 for 2 seconds and ends at 7.
  // The gaps at 4-5 and 7-8 make a span over several clips longer than the clips added together.
  return std::make_shared<const Project>(test_timeline::timeline({
      video("v1", "Screen", RippleMode::cut, {linked(media_clip("t1", 0, 4), "g1")}),
      video("v2", "B-roll", RippleMode::follow,
            {linked(media_clip("r1", 5, 2, "med_b"), "g2"), media_clip("r2", 8, 1, "med_b")}),
      audio("a1", "Mic", RippleMode::cut, {linked(media_clip("m1", 0, 3), "g1")}),
  }));
}

TEST(CreateTarget, AClipAloneOrOneLinkGroupOpensOnTheClipElseOnTheSpan) {
  const std::shared_ptr<const Project> project = sample();
  struct Case {
    const char* name;
    std::set<std::string> selection;
    std::optional<std::string> primary;
    double playhead;
    CreateTarget target;
  };
  // The expected spans run from the earliest start to the latest end. t1 with r1 covers 0 to 7,
  // and r1 with r2 covers 5 to 9, hence 4 seconds. A playhead of -2 gives a window of -2 to 3, of
  // which 0 to 3 is left.
  const std::vector<Case> cases = {
      {"nothing selected: 5 s from the playhead", {}, std::nullopt, 2, {std::nullopt, sec(2), sec(5)}},
      {"a playhead before 0 starts at 0", {}, std::nullopt, -2, {std::nullopt, sec(0), sec(3)}},
      {"one clip", {"r1"}, "r1", 0, {"r1", sec(5), sec(2)}},
      {"one link group", {"t1", "m1"}, "t1", 0, {"t1", sec(0), sec(4)}},
      {"two link groups: their span", {"t1", "r1"}, "t1", 0, {std::nullopt, sec(0), sec(7)}},
      {"a group and a clip without one", {"r1", "r2"}, "r1", 0, {std::nullopt, sec(5), sec(4)}},
      {"a primary outside the selection", {"r2"}, "r1", 0, {std::nullopt, sec(8), sec(1)}},
  };
  for (const Case& c : cases) {
    // A new timeline per case keeps one case's selection and primary from reaching the next.
    timeline::Timeline t(project, 1);
    t.selection = c.selection;
    t.primary = c.primary;
    EXPECT_EQ(create_target(*project, t, c.playhead), c.target) << c.name;
  }
}

TEST(ToolbarHints, NameTheShortcutsInLinuxWords) {
  // The expected texts are literal, so changing one of these shortcuts means changing its line
  // here too.
  EXPECT_EQ(key_hint("SplitAtPlayhead"), "Ctrl+K");
  EXPECT_EQ(key_hint("AddZoom"), "Ctrl+Alt+Z");
  EXPECT_EQ(key_hint("SelectTool"), "V");
  EXPECT_EQ(key_hint("NoSuchAction"), "");
}

}  // namespace
}  // namespace corvelin::app::editor
