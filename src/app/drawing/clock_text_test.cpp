/*
 * Checks clock_text against a table of times and their exact text.
 */
#include "app/drawing/clock_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvelin::app::drawing {
namespace {

TEST(ClockText, WholeSecondsAsMinutesOrHours) {
  struct Case {
    double seconds;
    const char* text;
  };
  // The cases crowd the edges: 3599.4 and 3599.6 fall either side of the hour, 0.5 rounds up, and
  // a negative time or NaN reads 0:00.
  for (const Case c : {Case{0, "0:00"}, Case{65, "1:05"}, Case{65.4, "1:05"}, Case{3540, "59:00"},
                       Case{3599.4, "59:59"}, Case{3599.6, "1:00:00"}, Case{3600, "1:00:00"}, Case{3725, "1:02:05"},
                       Case{0.5, "0:01"}, Case{-4, "0:00"}, Case{std::nan(""), "0:00"}, Case{36000 + 61, "10:01:01"}}) {
    EXPECT_EQ(clock_text(c.seconds), c.text) << c.seconds;
  }
}

}  // namespace
}  // namespace corvelin::app::drawing
