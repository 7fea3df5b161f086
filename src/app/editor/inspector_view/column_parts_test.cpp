#include "app/editor/inspector_view/column_parts.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::editor::inspector_view {
namespace {

using inspector::Kind;
using inspector::Tab;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(InspectorColumn, MarkerTargets) {
  const struct {
    std::vector<Tab> tabs;
    Tab current;
    float target;
  } cases[] = {
      {{Tab::Video, Tab::Audio, Tab::Info}, Tab::Video, 18},
      {{Tab::Video, Tab::Audio, Tab::Info}, Tab::Info, 94},
      {{Tab::Project, Tab::Info, Tab::Video, Tab::Audio}, Tab::Audio, 132},
      // Not among the tabs, or no tabs at all: the first place.
      {{Tab::Video, Tab::Audio}, Tab::Grade, 18},
      {{}, Tab::Project, 18},
  };
  for (const auto& c : cases) EXPECT_EQ(marker_target(c.tabs, c.current), c.target) << static_cast<int>(c.current);
}

TEST(InspectorColumn, TabFacesNameEveryTab) {
  EXPECT_EQ(tab_face(Tab::Video).name, "Video");
  EXPECT_EQ(tab_face(Tab::Video).icon, "icons/tab-framing.svg");
  EXPECT_EQ(tab_face(Tab::Text).icon, "icons/text.svg");
  EXPECT_EQ(tab_face(Tab::Clip).name, "Clip");
  for (int t = 0; t <= static_cast<int>(Tab::Clip); ++t) {
    EXPECT_EQ(tab_face(static_cast<Tab>(t)).name, inspector::tab_title(static_cast<Tab>(t)));
  }
}

TEST(InspectorColumn, TheMarkerSlidesWithAnOvershoot) {
  const Clock::time_point t0 = Clock::now();
  TabMarker m;
  // The first frame puts it in place.
  MarkerPlace p = slide_marker(m, 18, t0, false);
  EXPECT_EQ(p.x, 18);
  EXPECT_FALSE(p.moving);
  // From the first tab to the fourth over 0.24 s, past the target on the way.
  p = slide_marker(m, 132, t0 + milliseconds(100), false);
  EXPECT_EQ(p.x, 18);
  EXPECT_TRUE(p.moving);
  float furthest = 0;
  for (int ms = 110; ms <= 340; ms += 10) {
    p = slide_marker(m, 132, t0 + milliseconds(ms), false);
    furthest = std::max(furthest, p.x);
    EXPECT_EQ(p.fade, 1);
  }
  EXPECT_GT(furthest, 132);
  EXPECT_FLOAT_EQ(p.x, 132);
  EXPECT_FALSE(p.moving);
  // A new target mid-slide starts from where the marker is, not from where it set out.
  (void)slide_marker(m, 18, t0 + milliseconds(400), false);
  p = slide_marker(m, 170, t0 + milliseconds(500), false);
  EXPECT_GT(m.start, 18);
  EXPECT_LT(m.start, 132);
  EXPECT_TRUE(p.moving);
}

TEST(InspectorColumn, UnderReducedMotionTheMarkerJumpsAndFadesIn) {
  const Clock::time_point t0 = Clock::now();
  TabMarker m;
  (void)slide_marker(m, 18, t0, true);
  MarkerPlace p = slide_marker(m, 132, t0 + milliseconds(10), true);
  EXPECT_EQ(p.x, 132);
  EXPECT_EQ(p.fade, 0);
  p = slide_marker(m, 132, t0 + milliseconds(70), true);
  EXPECT_NEAR(p.fade, 0.5, 1e-3);
  EXPECT_TRUE(p.moving);
  p = slide_marker(m, 132, t0 + milliseconds(130), true);
  EXPECT_EQ(p.fade, 1);
  EXPECT_FALSE(p.moving);
  // Where it already is: no fade.
  m = TabMarker{18, 18, t0};
  p = slide_marker(m, 18, t0 + milliseconds(1), true);
  EXPECT_EQ(p.fade, 1);
}

TEST(InspectorColumn, AnotherKindOrTabScrollsBackToTheTop) {
  std::optional<std::pair<std::uint8_t, std::uint8_t>> shown;
  const struct {
    Kind kind;
    Tab tab;
    bool resets;
  } steps[] = {
      {Kind::Project, Tab::Project, true},  // the first panel of a project starts at the top
      {Kind::Project, Tab::Project, false}, {Kind::Camera, Tab::Video, true},
      {Kind::Camera, Tab::Video, false},  // another camera clip keeps the place
      {Kind::Camera, Tab::Audio, true},     {Kind::Screen, Tab::Audio, true},
  };
  for (const auto& s : steps) EXPECT_EQ(moved_to_other_panel(shown, s.kind, s.tab), s.resets);
}

TEST(InspectorColumn, TimingListsStopAtTheCap) {
  std::vector<float> samples(kSampleCap - 1, 1.0f);
  EXPECT_TRUE(keep_sample(samples, 2));
  EXPECT_EQ(samples.size(), kSampleCap);
  EXPECT_FALSE(keep_sample(samples, 3));
  EXPECT_EQ(samples.size(), kSampleCap);
  EXPECT_EQ(samples.back(), 2);
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
