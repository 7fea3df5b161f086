/*
 * Checks the landing spot against a small fixed timeline, then the edit built for a take. The
 * first test runs a table of selections and playheads through `landing`; the second calls
 * `place_step` for both sides and for a kind that can't go to the B-roll side.
 */
#include "app/library_tabs/generate/landing.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin::app::library_tabs::generate {
namespace {

using test_timeline::sec;

// The numbers are start and duration: c1 covers 4 to 6, c2 6 to 7 and c3 5 to 9, while "empty"
// sits at 12 with no length.
Project three_clips() {
  using namespace test_timeline;
  return test_timeline::timeline(
      {video("v1", "Main", RippleMode::follow, {clip_of("c1", 4, 2), clip_of("c2", 6, 1)}),
       video("v2", "Top", RippleMode::follow, {clip_of("c3", 5, 4), clip_of("empty", 12, 0)})});
}

TEST(GeneratedLanding, OverTheSelectionsSpanElseAtThePlayhead) {
  const Project project = three_clips();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Selecting c1, c2 and c3 spans both tracks, from 4 to 9, hence a length of 5. In the last row
  // 1/96000 is half of a 48000th of a second and rounds up to a whole one.
  const struct {
    std::set<std::string> selected;
    double playhead;
    Landing expected;
  } cases[] = {
      {{"c1", "c2", "c3"}, 0, {sec(4), sec(5)}},
      {{"c2", "gone"}, 0, {sec(6), sec(1)}},
      {{"empty"}, 3, {sec(3), std::nullopt}},  // a span with no length lands at the playhead
      {{"gone"}, 2.5, {sec(2.5), std::nullopt}},
      {{}, -0.2, {Time{0}, std::nullopt}},
      {{}, nan, {Time{0}, std::nullopt}},
      {{}, inf, {Time{0}, std::nullopt}},
      {{}, -inf, {Time{0}, std::nullopt}},
      {{}, 1.0 / 96000, {Time{Time::per_second / 48000}, std::nullopt}},  // to the nearest sample
  };
  for (const auto& c : cases) {
    EXPECT_EQ(landing(project, c.selected, c.playhead), c.expected) << c.playhead << " " << c.selected.size();
  }
}

TEST(GeneratedLanding, PlaceStepLabelsByWhereTheTakeGoes) {
  const Project project = Project::standard("Talk");
  AssetPlacement placement;
  placement.asset.id = "fal:gen-1";
  placement.asset.name = "A lake";
  placement.asset.kind = AssetKind::image;
  placement.media = MediaItem::with_id("med_lake0000", "assets/image/lake.png", MediaKind::image, MediaRole::broll);
  placement.media->hasVideo = true;
  // The same placement serves both sides; only the flag changes the label.
  for (const bool broll : {true, false}) {
    auto batch = place_step(placement, broll, sec(1), sec(2), project, 7);
    ASSERT_TRUE(batch) << batch.error();
    EXPECT_EQ(batch->label, broll ? "Place B-roll" : "Place Background");
    EXPECT_EQ(batch->expectedRevision, 7);
    EXPECT_FALSE(batch->commands.empty());
  }
  // Only the asset's kind changes, to music, so the refusal comes from the kind and not from the
  // media.
  placement.asset.kind = AssetKind::music;
  auto refused = place_step(placement, true, sec(1), std::nullopt, project, 7);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("only images and clips"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace corvelin::app::library_tabs::generate
