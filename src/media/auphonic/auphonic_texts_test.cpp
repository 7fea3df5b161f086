/*
 * Compares each text with the exact string expected. One report fixture serves both the report
 * text and the finished job that embeds it; the tables for lengths and credits sit on the rounding
 * edges and on values that are not finite.
 */
#include "media/auphonic/auphonic_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace corvelin::auphonic {
namespace {

// At 48 kHz the 480 samples are 10 ms; the three windows matter here only by their count.
AlignReport resynthesised() {
  AlignReport r;
  r.method = "resynthesised";
  r.shift_samples = 480;
  r.worst_residual_ms = 7;
  r.windows = {10, 10, 11};
  return r;
}

TEST(AuphonicTexts, ReportsTellHowTheResultWasLinedUp) {
  EXPECT_EQ(describe(resynthesised()), "lined up 10.0 ms earlier, worst window 7.0 ms off, over 3 windows");
  AlignReport aligned;
  aligned.method = "aligned";
  aligned.windows = {0, 0, 1, 0, 0};
  aligned.correlation = 0.9751;
  // 0.9751 is rounded to two decimals. Below, a missing correlation prints as 0.00 instead of
  // failing.
  EXPECT_EQ(describe(aligned), "in sync to the sample over 5 windows, correlation 0.98");
  aligned.correlation.reset();
  EXPECT_EQ(describe(aligned), "in sync to the sample over 5 windows, correlation 0.00");
  // Only the exact word is the waveform check.
  aligned.method = "Aligned";
  EXPECT_EQ(describe(aligned), "lined up 0.0 ms earlier, worst window 0.0 ms off, over 5 windows");
}

TEST(AuphonicTexts, EveryPhaseHasItsText) {
  // Builds a fresh job, sets the phase, then lets the caller fill in optional fields before
  // describing it. as_is leaves them unset, which brings out the fallback texts.
  const auto with = [](AuphonicPhase phase, auto&& change) {
    AuphonicJob job = AuphonicJob::create("med_a", "a.wav", AuphonicPreset::Aligned, "stamp");
    job.phase = phase;
    change(job);
    return describe(job);
  };
  const auto as_is = [](AuphonicJob&) {};
  EXPECT_EQ(with(AuphonicPhase::Waiting, as_is), "waiting to start");
  EXPECT_EQ(with(AuphonicPhase::Created, as_is), "sending");
  EXPECT_EQ(with(AuphonicPhase::Uploaded, as_is), "sent, starting");
  EXPECT_EQ(with(AuphonicPhase::Started, as_is), "on Auphonic");
  EXPECT_EQ(with(AuphonicPhase::Started, [](AuphonicJob& j) { j.status_text = "Audio Processing"; }),
            "on Auphonic: Audio Processing");
  EXPECT_EQ(with(AuphonicPhase::Downloaded, as_is), "checking the result");
  EXPECT_EQ(with(AuphonicPhase::Done, as_is), "done");
  EXPECT_EQ(with(AuphonicPhase::Done, [](AuphonicJob& j) { j.check = resynthesised(); }),
            "done (lined up 10.0 ms earlier, worst window 7.0 ms off, over 3 windows)");
  EXPECT_EQ(with(AuphonicPhase::Failed, as_is), "failed: no reason given");
  EXPECT_EQ(with(AuphonicPhase::Failed, [](AuphonicJob& j) { j.error = "the upload was refused"; }),
            "failed: the upload was refused");
  EXPECT_EQ(with(AuphonicPhase::Cancelled, as_is), "cancelled");
}

// Halves round away from zero: 89.5 s becomes 90 and reads "1:30". NaN is not below 60, so it
// takes the minutes branch and rounds to 0. Infinity saturates at 9223372036854775807 seconds,
// which is 153722867280912930 minutes and 7 seconds.
TEST(AuphonicTexts, LengthsAndCreditsAroundTheirBoundaries) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double seconds;
    std::string text;
  } lengths[] = {
      {0, "0.0 s"},      {42.26, "42.3 s"},
      {59.96, "60.0 s"}, {60, "1:00"},
      {75.4, "1:15"},    {89.5, "1:30"},
      {3599.4, "59:59"}, {3600, "60:00"},
      {nan, "0:00"},     {inf, "153722867280912930:07"},  // saturated, not undefined
  };
  for (const auto& c : lengths) EXPECT_EQ(describe_length(c.seconds), c.text) << c.seconds;

  // 0.99 h is 59.4 minutes and stays "59 min"; 0.995 h is 59.7 and carries over to "1 h".
  const struct {
    double hours;
    std::string text;
  } credits[] = {
      {0, "0 min"}, {0.05, "3 min"},      {0.99, "59 min"},      {0.995, "1 h"},
      {2, "2 h"},   {1.75, "1 h 45 min"}, {25.5, "25 h 30 min"}, {nan, "0 min"},
  };
  for (const auto& c : credits) EXPECT_EQ(describe_credits(c.hours), c.text) << c.hours;
}

}  // namespace
}  // namespace corvelin::auphonic
