/*
 * Checks the info card mostly by comparing whole fact lists, so a changed label, order or extra
 * row fails as well as a wrong value. One test covers frame rates alone, two build a sparse and a
 * full input, and the last runs durations through project_info. Single facts are read by position,
 * which ties these tests to the order project_info adds them in.
 */
#include "app/inspector/read/project_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::inspector::read {
namespace {

using Facts = std::vector<std::pair<std::string, std::string>>;

// The cast cuts a part of a tick towards zero instead of rounding it.
Time seconds(double s) { return Time{static_cast<std::int64_t>(s * static_cast<double>(Time::per_second))}; }

TEST(ProjectInfo, FrameRates) {
  struct Case {
    FrameRate rate;
    const char* shown;
  };
  // 30000/1001 is about 29.97 and 59996/1000 is 59.996, on either side of the 0.005 limit.
  // INT64_MAX has no exact double and becomes 2^63, so the text ends in 808 rather than 807.
  const Case cases[] = {
      {{30000, 1001}, "29.97 fps"},
      {{24, 1}, "24 fps"},
      {{59996, 1000}, "60 fps"},
      {{2401, 100}, "24.01 fps"},
      {{0, 0}, "0 fps"},
      {{1, 0}, "0 fps"},
      {{1, 3}, "0.33 fps"},
      {{INT64_MAX, 1}, "9223372036854775808 fps"},
  };
  for (const Case& c : cases) EXPECT_EQ(info_rate(c.rate), c.shown) << c.rate.numerator << "/" << c.rate.denominator;
}

TEST(ProjectInfo, ProjectAndEngineFactsInOrderWithoutTheOptionalOnes) {
  ProjectInfoInput in;
  in.name = "Talk";
  // A negative duration is expected to read as zero, with no minus sign.
  in.duration = seconds(-3);
  in.width = 1920;
  in.height = 1080;
  in.rate = {30, 1};
  in.revision = 12;
  in.port = 43117;
  const std::vector<InfoSection> sections = project_info(in);
  // Stops the test on a wrong count, because the checks below index the sections.
  ASSERT_EQ(sections.size(), 2u) << "no warnings: no Picture section";
  EXPECT_EQ(sections[0], (InfoSection{"Project",
                                      Facts{{"Name", "Talk"},
                                            {"Duration", "0:00.00"},
                                            {"Canvas", "1920 × 1080"},
                                            {"Frame rate", "30 fps"},
                                            {"Media", "0 files"}},
                                      {}}));
  EXPECT_EQ(
      sections[1],
      (InfoSection{
          "Engine", Facts{{"Revision", "12"}, {"Changes", "0"}, {"API", "Hosted, port 43117"}, {"Lock", "none"}}, {}}));
}

TEST(ProjectInfo, EverythingKnownAndOnlySixWarnings) {
  const std::vector<std::string> warnings{"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8"};
  ProjectInfoInput in;
  in.duration = seconds(75.5);
  in.media = 1;
  in.changes = 3;
  in.last = ProjectInfoInput::Last{"Undo Trim", "agent"};
  in.lock = SessionLock{std::nullopt, std::nullopt, Date{}, 4242, SessionOwner::cli};
  in.brought_in = ProjectInfoInput::BroughtIn{2, 1};
  in.warnings = warnings;
  const std::vector<InfoSection> sections = project_info(in);
  ASSERT_EQ(sections.size(), 3u);
  // 75.5 seconds is one minute and 15.5 seconds, shown with two decimals.
  EXPECT_EQ(sections[0].facts[1].second, "1:15.50");
  EXPECT_EQ(sections[0].facts[4].second, "1 file");
  EXPECT_EQ(sections[1].facts, (Facts{{"Revision", "0"},
                                      {"Changes", "3"},
                                      {"Last", "Undo Trim by agent"},
                                      {"API", "Hosted, port 0"},
                                      {"Lock", "cli, pid 4242"},
                                      {"Brought in", "2 take(s), 1 playing"}}));
  // w7 and w8 lie past the limit and are dropped without a line that says so.
  EXPECT_EQ(sections[2], (InfoSection{"Picture", {}, {"w1", "w2", "w3", "w4", "w5", "w6"}}));
}

TEST(ProjectInfo, Durations) {
  struct Case {
    Time duration;
    const char* shown;
  };
  // 600000 seconds is 10000 minutes: the minutes keep growing and do not turn into hours. Time{-1}
  // is the smallest step below zero.
  const Case cases[] = {
      {seconds(0), "0:00.00"}, {seconds(5.25), "0:05.25"}, {Time{-1}, "0:00.00"}, {seconds(600000), "10000:00.00"}};
  for (const Case& c : cases) {
    ProjectInfoInput in;
    in.duration = c.duration;
    EXPECT_EQ(project_info(in)[0].facts[1].second, c.shown) << c.duration.flicks;
  }
}

}  // namespace
}  // namespace corvelin::app::inspector::read
