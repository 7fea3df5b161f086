/*
 * Feeds page_changes made-up frames in which a page changes at frame 40, and compares the reported
 * frame span, clip ids and message with the expected text. The helpers split the work: screen
 * builds the timeline, level and raised make tile levels, frames and jump lay them out over time,
 * and page_summary turns the results into lines. The numbers sit on or near the limits in
 * page_changes, so changing a threshold there is likely to need new cases here. A second test
 * calls scrolled_match and differing_positions directly.
 */
#include "core/checks/page_changes.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/checks/testing/test_checks.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::quality_check {
namespace {

using namespace test_timeline;
using Lines = std::vector<std::string>;
using Luma = std::vector<std::uint8_t>;

constexpr std::int64_t kPageChangesFrame = 23'520'000;  // 1/30 s

// One screen recording over 0-10 s, or two meeting at frame 40.
Project screen(bool cut_at_40 = false) {
  // The cut falls at 40/30 s, the same moment as the jump, so frame 39 belongs to the first clip
  // and frame 40 to the second.
  Track t = cut_at_40 ? video("v", "Screen", RippleMode::cut,
                              {media_clip("a", 0, 40.0 / 30, "scr"), media_clip("b", 40.0 / 30, 10 - 40.0 / 30, "scr")})
                      : video("v", "Screen", RippleMode::cut, {media_clip("a", 0, 10, "scr")});
  Project p = timeline({t});
  p.media = {test_checks::picture_item("scr", MediaRole::screen, 3840, 2160),
             test_checks::picture_item("cam", MediaRole::camera, 3840, 2160)};
  return p;
}

// Passing another tile count gives a frame that can't be compared tile by tile with the usual 100.
Luma level(std::uint8_t v, std::size_t tiles = 100) { return Luma(tiles, v); }
// 100 tiles at 100, the first `count` of them raised by `by`.
Luma raised(std::size_t count, std::uint8_t by) {
  Luma l = level(100);
  for (std::size_t k = 0; k < count; ++k) l[k] = static_cast<std::uint8_t>(100 + by);
  return l;
}

// Seventy frames at 30 fps, frame i showing `at(i)`, with the scanlines `lines(i)`.
std::vector<FrameStats> frames(
    const std::function<Luma(std::int64_t)>& at,
    const std::function<Luma(std::int64_t)>& lines = [](std::int64_t) { return Luma{}; }) {
  std::vector<FrameStats> out;
  // A change at frame 40 leaves 29 frames after it, well over the 15 it must hold at 30 fps, and
  // 39 before the last old frame for the calm test.
  for (std::int64_t i = 0; i < 70; ++i) {
    const Luma l = at(i);
    out.push_back(FrameStats::create(Time{i * kPageChangesFrame}, l, 10, lines(i), 0.5, 0.5, 0, 0));
  }
  return out;
}
// A page that is `before` up to frame 39 and `after` from frame 40.
std::vector<FrameStats> jump(Luma before, Luma after) {
  // No scanlines are given, so the scroll test can't match and the tile levels alone decide.
  return frames([=](std::int64_t i) { return i < 40 ? before : after; });
}

Lines page_summary(const std::vector<CheckProblem>& problems) {
  Lines out;
  for (const CheckProblem& p : problems) {
    std::string ids;
    for (const std::string& id : p.clipIDs) ids += (ids.empty() ? "" : ",") + id;
    // Times are written as frame numbers, which keeps the expected spans readable: 40-41 is a jump
    // that settles at once.
    out.push_back(std::to_string(p.start.flicks / kPageChangesFrame) + "-" +
                  std::to_string(p.end.flicks / kPageChangesFrame) + " [" + ids + "]: " + p.message);
  }
  return out;
}

std::string inside(int percent) {
  return "Page change inside a clip, with no transition: " + std::to_string(percent) +
         "% of the screen recording changes at once, then holds. If it's a new page, push it: freeze 0.35 s either "
         "side and push between the freezes.";
}

// A profile of four strips of 60 rows with varied content, optionally moved down the strip by `shift` rows.
Luma profile(std::size_t shift) {
  Luma out;
  for (std::size_t k = 0; k < 4; ++k)
    for (std::size_t t = 0; t < 60; ++t) out.push_back(static_cast<std::uint8_t>(((t + shift) * 37 + k * 11) % 251));
  return out;
}

TEST(PageChanges, SettledPageSizedJumps) {
  // Covers all 70 frames, so only the case with its own ranges can lose a problem to them. There
  // the jump at about 1.33 s falls between 0-1 s and 2-3 s.
  const std::vector<TimeRange> all = {span(0, 10)};
  Project with_camera = screen();
  // The camera lies above the screen for the whole time, so the jump is there in the frames but
  // not visible to a viewer.
  with_camera.videoTracks.push_back(video("c", "Camera", RippleMode::cut, {media_clip("cam", 0, 10, "cam")}));
  Project with_transition = screen(true);
  // The transition joins the two clips at the very cut where the page changes, which is enough to
  // drop the problem.
  with_transition.videoTracks[0].transitions.push_back(transition("t", "a", "b", 0.5));
  struct Case {
    const char* name;
    Project project;
    std::vector<FrameStats> frames;
    std::vector<TimeRange> ranges;
    Lines expected;
  };
  // The size cases trace both limits. 15 tiles raised by 30 pass with a mean of 4.5, but raised by
  // 7 they give 1.05 and fail; 12 tiles fail whatever the mean, and 20 pass even at a rise of 7.
  // The flickering case settles at frame 45, the last one tried, hence 40-46. The spike at frame
  // 33 falls among frames 30 to 38, so it breaks the calm.
  const Case cases[] = {
      {"a slide change", screen(), jump(level(100), level(200)), all, {"40-41 [a]: " + inside(100)}},
      {"at a cut between two clips",
       screen(true),
       jump(level(100), level(200)),
       all,
       {"40-41 [a,b]: Page change at a cut, with no transition: 100% of the screen recording changes at once, then "
        "holds. If it's a new page, push it (0.7 s, on the Screen track)."}},
      {"a video playing never settles",
       screen(),
       frames([](std::int64_t i) { return i < 40 ? level(100) : level(i % 2 ? 150 : 200); }),
       all,
       {}},
      {"settling within six frames",
       screen(),
       frames([](std::int64_t i) { return i < 40   ? level(100)
                                          : i < 45 ? level(i % 2 ? 200 : 150)
                                                   : level(200); }),
       all,
       {"40-46 [a]: " + inside(100)}},
      {"not calm before",
       screen(),
       frames([](std::int64_t i) { return i == 33  ? raised(50, 50)
                                          : i < 40 ? level(100)
                                                   : level(200); }),
       all,
       {}},
      {"15% with a mean difference of 4.5",
       screen(),
       jump(level(100), raised(15, 30)),
       all,
       {"40-41 [a]: " + inside(15)}},
      {"15% with a mean difference of about 1", screen(), jump(level(100), raised(15, 7)), all, {}},
      {"12% never", screen(), jump(level(100), raised(12, 100)), all, {}},
      {"20% always", screen(), jump(level(100), raised(20, 7)), all, {"40-41 [a]: " + inside(20)}},
      {"a new tile grid counts as all changed",
       screen(),
       jump(level(100), level(100, 64)),
       all,
       {"40-41 [a]: " + inside(100)}},
      {"a camera covering the screen", with_camera, jump(level(100), level(200)), all, {}},
      {"a transition at the cut", with_transition, jump(level(100), level(200)), all, {}},
      {"a start outside every range", screen(), jump(level(100), level(200)), {span(0, 1), span(2, 1)}, {}},
      {"a scroll",
       screen(),
       frames([](std::int64_t i) { return i < 40 ? level(100) : level(200); },
              [](std::int64_t i) { return i < 40 ? profile(0) : profile(2); }),
       all,
       {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(page_summary(page_changes(c.project, c.ranges, c.frames)), c.expected) << c.name;
}

TEST(PageChanges, ScrollMatching) {
  // A shift of 3 rows is step 6 in scrolled_match. The last 3 rows of each strip have no partner,
  // and the other 57 match exactly.
  const ScrollMatch shifted = scrolled_match(profile(0), profile(3));
  EXPECT_TRUE(shifted.matched);
  EXPECT_LE(shifted.residual, 0.1);
  // Unrelated content matches as a change but no shift explains it.
  Luma other = profile(0);
  // Inverting the levels changes the content without moving it, so no shift brings the residual
  // down to the scroll limit.
  for (std::uint8_t& v : other) v = static_cast<std::uint8_t>(255 - v);
  const ScrollMatch unrelated = scrolled_match(profile(0), other);
  EXPECT_TRUE(unrelated.matched);
  EXPECT_GT(unrelated.residual, 0.1);
  // Too short, unequal or not in four strips: no match.
  EXPECT_FALSE(scrolled_match(Luma(44, 0), Luma(44, 100)).matched);
  // Both lengths are long enough and divide by four, so only their being unequal rejects them.
  EXPECT_FALSE(scrolled_match(Luma(48, 0), Luma(52, 100)).matched);
  EXPECT_FALSE(scrolled_match(Luma(50, 0), Luma(50, 100)).matched);
  // Identical profiles have no moved rows, so the total change is 0 and there is nothing to match.
  EXPECT_FALSE(scrolled_match(profile(0), profile(0)).matched);

  // The differences are 2, 3, 3 and 0, and exactly 2 doesn't count, which leaves positions 1 and
  // 2.
  EXPECT_EQ(differing_positions({0, 10, 10, 10}, {2, 13, 7, 10}, 0, 4), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(differing_positions({0, 10, 10, 10}, {2, 13, 7, 10}, 2, 3), (std::vector<std::size_t>{2}));
}

}  // namespace
}  // namespace corvelin::quality_check
