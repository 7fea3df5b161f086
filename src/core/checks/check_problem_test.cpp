/*
 * Pins the JSON form of problems, their report order, the duration texts and the frame lengths of
 * common rates. A small factory builds problems from seconds, so a case spells out just the fields
 * it is about. JSON is compared as compact text, which makes key order and number format part of
 * the expectation.
 */
#include "core/checks/check_problem.h"

#include <gtest/gtest.h>

#include "core/json/writer.h"
#include "core/time/frame_rate.h"

namespace corvelin {
namespace {

Time problem_sec(double s) { return Time::from_seconds(s); }

// The default end and message are fillers for cases that do not look at them.
CheckProblem problem(CheckProblemKind kind, double start, double end = 9, std::string message = "m") {
  CheckProblem p;
  p.kind = kind;
  p.start = problem_sec(start);
  p.end = problem_sec(end);
  p.message = std::move(message);
  return p;
}

TEST(CheckProblem, JsonWritesOnlyWhatIsPresent) {
  EXPECT_EQ(to_compact(to_json(problem(CheckProblemKind::gap, 1.5, 2, "A gap."))),
            R"({"clipIDs":[],"end":2,"kind":"gap","message":"A gap.","start":1.5})");

  // Fills each optional field. The clip IDs go in as c2, c1 and must come out that way, while the
  // object keys come out in alphabetical order.
  CheckProblem full = problem(CheckProblemKind::clippedWord, 3, 3, "Clipped.");
  full.frames = 2;
  full.clipIDs = {"c2", "c1"};
  full.cut = CheckProblemCutEdge{"c1", ClipEdge::end, problem_sec(3.25), EditCommand{BladeArgs{.at = problem_sec(3)}}};
  full.fix = EditCommand{HoldFrameArgs{.clipID = "c1", .range = TimeRange{problem_sec(3), problem_sec(0.5)}}};
  EXPECT_EQ(to_compact(to_json(full)),
            R"({"clipIDs":["c2","c1"],"cut":{"clipID":"c1","edge":"end","fix":{"blade":{"at":3}},"to":3.25},)"
            R"("end":3,"fix":{"holdFrame":{"clipID":"c1","range":{"duration":0.5,"start":3}}},"frames":2,)"
            R"("kind":"clippedWord","message":"Clipped.","start":3})");
  EXPECT_EQ(to_compact(to_json(CheckProblemCutEdge{"c", ClipEdge::start, std::nullopt, std::nullopt})),
            R"({"clipID":"c","edge":"start"})");
}

TEST(CheckProblem, OrderByStartThenKindWordStably) {
  using K = CheckProblemKind;
  // The two flickers tie on start and kind. The first ends at 4 and the second at 2, so an order
  // that also looked at the end would swap them.
  std::vector<CheckProblem> problems = {
      problem(K::whiteBlock, 1),
      problem(K::soft, 0),
      problem(K::sliver, 0),
      problem(K::gap, 0),
      problem(K::flicker, 1, 4, "first"),
      problem(K::unkeyed, 1),
      problem(K::flicker, 1, 2, "second"),
      problem(K::black, 1),
      problem(K::clippedWord, 0),
      problem(K::lowFrameRate, 0),
      problem(K::deadAir, 0),
      problem(K::pageChange, 0),
  };
  std::vector<std::string> order;
  for (const CheckProblem& p : quality_check::sorted_by_start_and_kind(problems))
    order.push_back(fmt::format("{}{}{}", p.start.seconds(), word_of(p.kind), p.kind == K::flicker ? p.message : ""));
  EXPECT_EQ(order, (std::vector<std::string>{"0clippedWord", "0deadAir", "0gap", "0lowFrameRate", "0pageChange",
                                             "0sliver", "0soft", "1black", "1flickerfirst", "1flickersecond",
                                             "1unkeyed", "1whiteBlock"}));
}

TEST(CheckProblem, DurationTextAndFrameLength) {
  struct Case {
    // 9.999 is below 10, so it takes two decimals and only then rounds to 10.00, while 10 itself
    // takes one.
    double seconds;
    std::string_view text;
  } cases[] = {{3.2, "3.20 s"}, {42, "42.0 s"}, {10, "10.0 s"}, {9.999, "10.00 s"}, {0, "0.00 s"}, {123.45, "123.5 s"}};
  for (const Case& c : cases) EXPECT_EQ(quality_check::duration_text(problem_sec(c.seconds)), c.text) << c.seconds;
  // One second is 705,600,000 units of Time, so 1001/30000 s is exactly 23,543,520 units.
  EXPECT_EQ((FrameRate{30000, 1001}.frame_duration()), Time{23'543'520});
  EXPECT_EQ((FrameRate{24, 1}.frame_duration()), Time{29'400'000});
  EXPECT_EQ((FrameRate{30, 1}.frame_duration()), Time{23'520'000});
}

}  // namespace
}  // namespace corvelin
