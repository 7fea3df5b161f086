/*
 * Checks the recovery offer's texts, its dates and zone lookup, and the summary that finishing a
 * recovery returns. The text and date tests pass the zone in as a number, so they don't depend on
 * the machine's own zone. The lookup test changes the TZ variable for the whole process and puts
 * it back afterwards. The last test writes real packages to a scratch folder, and its final part
 * needs ffmpeg to make a movie.
 */
#include "app/record/recovery_offer.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "app/record/finish_recovery.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "record/package/testing/test_movies.h"
#include "record/package/testing/test_sittings.h"

namespace corvelin::app::record {
namespace {

namespace fs = std::filesystem;

// 2025-03-07 09:05:00 UTC, as a date (seconds from 2001).
constexpr double kStarted = 763'031'100;

// Fills the offer directly, without the factory, so the zone is the one given and not the
// system's.
RecoveryOffer offer(std::uint64_t finished, std::optional<double> unfinished, std::int64_t zone = 0) {
  return {{"/p/recordings/rec-001", "Intro", Date{kStarted}, finished, unfinished}, 0, zone};
}

TEST(RecoveryOffer, TheSentenceAndTheQuestionFollowWhatCanBeFinished) {
  const struct {
    std::uint64_t finished;
    std::optional<double> unfinished;
    const char* detail;
    const char* question;
  } cases[] = {
      {0, std::nullopt,
       "“Intro” from Mar 7, 2025 at 9:05\u202fAM stopped before any part of it finished writing, so there is nothing "
       "to recover. You can move it to the Trash.",
       "“Intro” and its unfinished media move to the Trash. You can put them back from there."},
      {0, 4503,
       "“Intro” from Mar 7, 2025 at 9:05\u202fAM. The unfinished part (75:03) can be recovered into a recording you "
       "can edit.",
       "“Intro” moves to the Trash, including an unfinished part (75:03) that could still be recovered. You can put it "
       "back from there."},
      {1, std::nullopt,
       "“Intro” from Mar 7, 2025 at 9:05\u202fAM. 1 part is intact and can be finished into a recording you can edit.",
       "“Intro” moves to the Trash, including 1 finished part that could still be recovered. You can put it back from "
       "there."},
      {1, 95.6,
       "“Intro” from Mar 7, 2025 at 9:05\u202fAM. 1 part is intact, plus an unfinished part (1:35), and they can be "
       "finished into a recording you can edit.",
       "“Intro” moves to the Trash, including 1 finished part and an unfinished part (1:35) that could still be "
       "recovered. You can put it back from there."},
      {3, std::numeric_limits<double>::quiet_NaN(),
       "“Intro” from Mar 7, 2025 at 9:05\u202fAM. 3 parts are intact, plus an unfinished part (0:00), and they can be "
       "finished into a recording you can edit.",
       "“Intro” moves to the Trash, including 3 finished parts and an unfinished part (0:00) that could still be "
       "recovered. You can put it back from there."},
  };
  // The rows reach each branch of both texts. 4503 seconds stay in minutes as "75:03", and a NaN
  // length still counts as an unfinished part, shown as "0:00".
  for (const auto& c : cases) {
    const RecoveryOffer o = offer(c.finished, c.unfinished);
    EXPECT_EQ(o.detail(), c.detail);
    EXPECT_EQ(o.discard_confirmation(), c.question);
    EXPECT_EQ(o.recoverable(), c.finished != 0 || c.unfinished.has_value()) << c.detail;
  }
  RecoveryOffer untitled = offer(0, std::nullopt);
  // Name and folder differ in the fixture, so the fallback to the folder's last path component can
  // be seen.
  untitled.sitting.title.clear();
  EXPECT_EQ(untitled.name(), "rec-001") << "a sitting without a title goes by its folder's name";
}

TEST(RecoveryOffer, DatesInTheZoneOfTheSittingsStart) {
  const double at_0030 = 1'741'307'400;  // 2025-03-07 00:30:00 UTC
  const double at_1205 = 1'741'349'100;  // 2025-03-07 12:05:00 UTC
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::int64_t zone;
    double seconds;
    const char* text;
  } cases[] = {
      {0, at_0030, "Mar 7, 2025 at 12:30\u202fAM"},
      {0, at_1205, "Mar 7, 2025 at 12:05\u202fPM"},
      {0, at_1205 + 3600, "Mar 7, 2025 at 1:05\u202fPM"},
      {0, at_0030 + 0.99, "Mar 7, 2025 at 12:30\u202fAM"},
      {-3600, at_0030, "Mar 6, 2025 at 11:30\u202fPM"},
      {18 * 3600, at_1205, "Mar 8, 2025 at 6:05\u202fAM"},
      {-18 * 3600, at_0030, "Mar 6, 2025 at 6:30\u202fAM"},
      {0, 253'402'300'800.0 + 61, "Jan 1, 10000 at 12:01\u202fAM"},
      {0, -1, "Dec 31, 1969 at 11:59\u202fPM"},
      {0, nan, "Jan 1, 1970 at 12:00\u202fAM"},
  };
  // The rows cross the edges of day, year and clock: 00:30 an hour west is 11:30 PM the day
  // before, and 12:05 moved 18 hours east is 6:05 AM the day after. The year may have five digits,
  // -1 lies in 1969, and NaN reads as the start of 1970.
  for (const auto& c : cases) EXPECT_EQ(medium_date_time(c.zone, c.seconds), c.text) << c.text;
  // Only asks for some text, since the exact date depends on where the saturated second lands.
  EXPECT_FALSE(medium_date_time(0, std::numeric_limits<double>::infinity()).empty());
  // 9:05 UTC plus 5 h 30 min is 14:35, shown as 2:35 PM.
  EXPECT_TRUE(offer(0, std::nullopt, 5 * 3600 + 1800).detail().starts_with("“Intro” from Mar 7, 2025 at 2:35\u202fPM "))
      << "the offer's own zone";
}

// The process's zone set for the test's length.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    // Copied into a string at once, because the setenv below may invalidate the pointer getenv
    // returned. tzset then makes the C library take up the new value.
    if (const char* was = std::getenv("TZ")) before_ = was;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~LocalZone() {
    // A variable that was unset is removed again rather than set to an empty string, which is a
    // different setting.
    if (before_) {
      ::setenv("TZ", before_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> before_;
};

TEST(RecoveryOffer, TakesTheSystemZoneAtTheSittingsStart) {
  {
    // In a TZ string the sign counts westward, so "IST-5:30" lies 5 h 30 min east of UTC: 5 * 3600
    // + 1800 = 19,800.
    const LocalZone india("IST-5:30");
    EXPECT_EQ(zone_offset_at(1'741'307'400), 19'800);
    const RecoveryOffer made = RecoveryOffer::of({"/p/recordings/rec-001", "Intro", Date{kStarted}, 0, {}}, 3);
    EXPECT_EQ(made.zone, 19'800);
    EXPECT_EQ(made.index, 3u);
  }
  // The block above has ended, so the first zone is already undone when this one is set, and the
  // two restores don't get mixed up.
  const LocalZone utc("UTC0");
  EXPECT_EQ(zone_offset_at(1'741'307'400), 0);
  // A time that is not finite is looked up as 1970, which gives 0 in this zone.
  EXPECT_EQ(zone_offset_at(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(FinishRecovery, SaysWhatWasRecoveredOrWhyNot) {
  testing_support::ScratchFolder scratch("finish-recovery");
  using ::corvelin::record::write_project;

  const fs::path empty = scratch / "Empty.scrivala";
  write_project(empty, {});
  // A package with nothing interrupted is a success with zero counts, not an error.
  EXPECT_EQ(finish_recovery(empty, Date{kStarted}), "Recovered 0 interrupted recordings from 0 segments.");

  const auto failed = finish_recovery(scratch / "Missing.scrivala", Date{kStarted});
  // Must stop the test on an unexpected success, since the next line reads the error.
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Could not recover the interrupted recording: ")) << failed.error();

  // Placed after the checks that need no movie, so those run on every machine. Without ffmpeg a CI
  // run fails, while elsewhere the rest is skipped.
  if (!::corvelin::record::test_movies_available()) {
    if (std::getenv("CI")) FAIL() << "ffmpeg is missing";
    GTEST_SKIP() << "no ffmpeg to make the test movies with";
  }
  const fs::path package = scratch / "Talk.scrivala";
  const fs::path folder =
      ::corvelin::record::write_sitting(package, "rec-001", ::corvelin::record::test_manifest("Talk", Date{0}));
  // The movie goes under the name of the sitting's first camera segment. Nothing here closes that
  // segment, so the summary counts it both as the 1 segment and as the 1 unfinished part.
  ASSERT_TRUE(::corvelin::record::write_test_movie(folder / "camera/seg-001.mov", {2}));
  write_project(package, {"recordings/rec-001"});
  EXPECT_EQ(finish_recovery(package, Date{kStarted}),
            "Recovered 1 interrupted recording from 1 segment, including 1 unfinished part.");
}

}  // namespace
}  // namespace corvelin::app::record
