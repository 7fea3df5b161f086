/*
 * Pins the exact compact text of the loudness records, so a renamed key, a null in place of a
 * left-out value or a changed number form fails here.
 */
#include "api/seams/loudness_records.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/json/writer.h"

namespace corvelin::seams {
namespace {

TEST(LoudnessRecords, WriteMeasuredValuesOnly) {
  EXPECT_EQ(to_compact(to_json(LoudnessPoint{Time::from_seconds(1.5), {}, {}, {}})), R"({"time":1.5})");
  // The expected keys stand in alphabetical order, not in the order the code puts them.
  EXPECT_EQ(to_compact(to_json(LoudnessPoint{Time::from_seconds(2), -20, -21.5, -3})),
            R"({"momentaryLUFS":-20,"peakDBFS":-3,"shortTermLUFS":-21.5,"time":2})");

  // Nothing measured late or off: both optional keys vanish, yet the mismatch list stays as an
  // empty array.
  const GainFollow quiet{{}, {}, "trk_a", "Mic", {}, 0.25};
  EXPECT_EQ(to_compact(to_json(quiet)), R"({"compared":0.25,"mismatches":[],"track":"Mic","trackID":"trk_a"})");
  GainFollow late = quiet;
  late.late_by = 0.5;
  late.worst_db = -6;
  late.mismatches.push_back({Time::from_seconds(1), Time::from_seconds(2), -3, -9});
  EXPECT_EQ(to_compact(to_json(late)),
            R"({"compared":0.25,"lateBy":0.5,"mismatches":[{"end":2,"expectedDB":-3,"measuredDB":-9,"start":1}],)"
            R"("track":"Mic","trackID":"trk_a","worstDB":-6})");

  const MixLoudness mix{-16,
                        -1,
                        {LoudnessPoint{Time::from_seconds(0), {}, {}, {}}},
                        Time::from_seconds(0),
                        Time::from_seconds(4),
                        Time::from_seconds(0.1)};
  // The nested point has only its time, so absent values are dropped inside lists too.
  EXPECT_EQ(to_compact(to_json(mix)),
            R"({"end":4,"integratedLUFS":-16,"points":[{"time":0}],"start":0,"step":0.1,"truePeakDBTP":-1})");
}

}  // namespace
}  // namespace corvelin::seams
