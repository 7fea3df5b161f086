// The texts of the take notices and of the interrupted-recording offers.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/record/record_ui.h"

namespace corvelin::app::record {
namespace {

// 2025-03-07 09:05 UTC.
constexpr Date kStarted{763'031'100};

// Each row pairs the two things that decide the wording, the number of finished parts and an
// optional unfinished length, with both texts shown to the person.
TEST(RecoveryOffer, TheBodyAndTheQuestionFollowWhatCanBeFinished) {
  struct Case {
    std::uint64_t parts;
    std::optional<double> duration;
    bool recoverable;
    const char* detail;
    const char* question;
  };
  // The rows cover the four combinations of finished parts and unfinished length, and both the
  // singular and the plural. Lengths drop their fraction: 75.9 is 75 whole seconds, so 1 minute
  // and 15 seconds, "1:15", and 5 pads to "0:05".
  const std::vector<Case> cases = {
      {0, std::nullopt, false,
       "“Intro” from Mar 7, 2025 at 09:05 stopped before any part of it finished writing, so there is nothing to "
       "recover. You can move it to the Trash.",
       "“Intro” and its unfinished media move to the Trash. You can put them back from there."},
      {0, 75.9, true,
       "“Intro” from Mar 7, 2025 at 09:05. The unfinished part (1:15) can be recovered into a recording you can edit.",
       "“Intro” moves to the Trash, including an unfinished part (1:15) that could still be recovered. You can put "
       "it back from there."},
      {1, std::nullopt, true,
       "“Intro” from Mar 7, 2025 at 09:05. 1 part is intact and can be finished into a recording you can edit.",
       "“Intro” moves to the Trash, including 1 finished part that could still be recovered. You can put it back "
       "from there."},
      {3, 5, true,
       "“Intro” from Mar 7, 2025 at 09:05. 3 parts are intact, plus an unfinished part (0:05), and they can be "
       "finished into a recording you can edit.",
       "“Intro” moves to the Trash, including 3 finished parts and an unfinished part (0:05) that could still be "
       "recovered. You can put it back from there."},
  };
  for (const Case& c : cases) {
    const RecoveryOffer offer{.name = "Intro", .folder = "/p/recordings/a", .parts = c.parts, .duration = c.duration,
                              .later = 0, .started = kStarted};
    // Only the row with no parts and no length is beyond recovery; either one alone is enough.
    EXPECT_EQ(offer.recoverable(), c.recoverable) << c.detail;
    EXPECT_EQ(offer.detail(), c.detail);
    EXPECT_EQ(offer.discard_confirmation(), c.question);
  }
}

TEST(RecoveryOffer, LengthsAndDatesThatAreNoNumbersStillRead) {
  const RecoveryOffer offer{.name = "", .folder = "", .parts = 0, .duration = std::nan(""), .later = 0,
                            .started = Date{std::nan("")}};
  // A length of NaN is still a length that is present, so the offer speaks of an unfinished part
  // and reads "0:00" rather than saying there is nothing to recover.
  EXPECT_EQ(offer.detail(), "“” from an unknown time. The unfinished part (0:00) can be recovered into a recording "
                            "you can edit.");
}

TEST(TakeNotice, ALineJoinsTitleAndDetailWithTwoSpaces) {
  // The inner parentheses keep the commas of the braced list from being read as extra macro
  // arguments.
  EXPECT_EQ((Notice{"Camera dropped frames", "12 frames", false}.line()), "Camera dropped frames  12 frames");
  // With an empty detail the separator goes too, so the line doesn't end in two spaces.
  EXPECT_EQ((Notice{"Mic clipped", "", true}.line()), "Mic clipped");
}

}  // namespace
}  // namespace corvelin::app::record
