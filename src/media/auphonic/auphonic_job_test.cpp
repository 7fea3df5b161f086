/*
 * Holds the JSON form of a job record and the words of its phases to exact values. Records are
 * built by create, printed with to_json and to_pretty, and come back through decode, which parses
 * the text and hands the tree to the record's codec, so both the writer and the reader are
 * exercised on real text. The tests cover a full and a fresh record, defaults for missing or null
 * fields, the order in which faults are reported, and the phase words in both directions.
 */
#include "media/auphonic/auphonic_job.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::auphonic {
namespace {

// Parsing and field decoding share one error type, so a caller sees a single Result. The texts are
// meant to be valid JSON: a syntax fault marks the test as failed and is still returned, so that
// *json is not read without a value. EXPECT is used because gtest's ASSERT macros can't return
// from a function that yields a value.
Result<AuphonicJob, DecodeError> decode(std::string_view text) {
  Result<Json, DecodeError> json = parse(text);
  EXPECT_TRUE(json) << text;
  if (!json) return unexpected(std::move(json).error());
  return from_json<AuphonicJob>(*json);
}

// Sets every optional field, the report's correlation included, so that a key the codec drops or
// misspells shows up as an unequal record.
AuphonicJob full_record() {
  AuphonicJob job = AuphonicJob::create("med_ab12cd34", "Media/voice.wav", AuphonicPreset::StudioVoice,
                                        "/p/Media/voice.wav|1700000000.5|1234");
  job.phase = AuphonicPhase::Done;
  job.uuid = "3Xk9";
  job.status = 3;
  job.status_text = "Done";
  job.error = "an earlier try failed";
  job.seconds = 12.5;
  // This is 18446744073709551615. It has to travel as an exact integer: a detour through double
  // would round it up to 2^64.
  job.frames = std::numeric_limits<std::uint64_t>::max();  // beyond the signed range
  job.credits_estimate_hours = 0.25;
  job.credits_used_hours = 0.2;
  job.credits_left_hours = 9.75;
  job.cancel_requested = true;
  // In field order: correlation, method, window lags, shift, worst residual in ms, length
  // difference. The negative lag and length check that signs survive.
  job.check = AlignReport{0.93, "aligned", {0, 1, -1}, 0, 0.02, -12};
  return job;
}

TEST(AuphonicJob, RecordsRoundTripWithAndWithoutTheirOptionalFields) {
  const AuphonicJob fresh = AuphonicJob::create("m", "", AuphonicPreset::Aligned, "");
  EXPECT_EQ(fresh.phase, AuphonicPhase::Waiting);
  // 1.7e9 seconds falls in November 2023, so this shows that create stamped the record from the
  // clock instead of leaving the default 0.
  EXPECT_GT(fresh.updated, 1.7e9);
  for (const AuphonicJob& job : {full_record(), fresh}) {
    Result<AuphonicJob, DecodeError> back = decode(to_pretty(to_json(job)));
    ASSERT_TRUE(back) << back.error().to_string();
    // Equality compares each member, doubles exactly, so the fractional seconds in `updated` must
    // be printed with enough digits to read back as the same value.
    EXPECT_EQ(*back, job);
  }
  // Absent optionals are left out, not written as null; the rest are always there.
  const Json fresh_json = to_json(fresh);
  // Points into fresh_json, which is kept as a named value so that the object outlives this
  // pointer.
  const Object* written = fresh_json.as_object();
  ASSERT_NE(written, nullptr);
  std::vector<std::string> keys;
  for (const Member& m : *written) keys.push_back(m.key);
  // The keys stand in sorted order, not in the order of the struct's fields. The seven optionals,
  // from "uuid" to "check", are unset in a fresh record and so have no key here.
  EXPECT_EQ(keys, (std::vector<std::string>{"cancelRequested", "creditsEstimateHours", "frames", "mediaID", "path",
                                            "phase", "preset", "seconds", "sourceStamp", "updated"}));
  // A report without a correlation leaves it out too.
  AlignReport report{std::nullopt, "resynthesised", {}, 480, 7, 0};
  // An empty list is still written as [], unlike an unset optional, and a whole double such as 7
  // is printed without a decimal point.
  EXPECT_EQ(to_compact(to_json(report)),
            R"({"lengthDifference":0,"method":"resynthesised","shiftSamples":480,"windows":[],"worstResidualMS":7})");
}

// Only "preset", "phase" and "mediaID" are needed to read a record.
TEST(AuphonicJob, MissingFieldsReadAsTheirDefaults) {
  Result<AuphonicJob, DecodeError> job =
      decode(R"({"preset":"without-studio-voice","phase":"started","mediaID":"m","frames":-5})");
  ASSERT_TRUE(job) << job.error().to_string();
  EXPECT_EQ(job->preset, AuphonicPreset::Aligned);
  EXPECT_EQ(job->phase, AuphonicPhase::Started);
  EXPECT_EQ(job->path, "");
  EXPECT_EQ(job->source_stamp, "");
  EXPECT_EQ(job->seconds, 0);
  // The count is unsigned, so -5 is raised to 0; a plain conversion would wrap it to
  // 18446744073709551611.
  EXPECT_EQ(job->frames, 0u);
  // Reading does not stamp the time: a record without "updated" says 0, not now.
  EXPECT_EQ(job->updated, 0);
  EXPECT_FALSE(job->cancel_requested);
  EXPECT_FALSE(job->uuid || job->status || job->status_text || job->error || job->credits_used_hours ||
               job->credits_left_hours || job->check);

  // Four number forms that may take different paths through the parser: an integer, a whole
  // decimal, an exponent, and an integer far below the 64-bit range. All must end at 0 without an
  // error.
  for (std::string_view frames : {"-1", "-5.0", "-1e30", "-99999999999999999999999"}) {
    // In the fmt pattern a doubled brace prints one brace; the single {} near the end takes the
    // number.
    Result<AuphonicJob, DecodeError> negative =
        decode(fmt::format(R"({{"preset":"aligned","phase":"done","mediaID":"m","frames":{}}})", frames));
    ASSERT_TRUE(negative) << frames;
    EXPECT_EQ(negative->frames, 0u) << frames;
  }

  // Nulls in a report read as their defaults.
  Result<AuphonicJob, DecodeError> nulls =
      decode(R"({"preset":"aligned","phase":"done","mediaID":"m","check":{"method":"aligned","windows":null,)"
             R"("shiftSamples":null,"worstResidualMS":null,"lengthDifference":null,"correlation":null}})");
  ASSERT_TRUE(nulls) << nulls.error().to_string();
  // A null in these report fields counts as absent, whereas a null "phase" is an error in the next
  // test.
  EXPECT_EQ(nulls->check, (AlignReport{std::nullopt, "aligned", {}, 0, 0, 0}));
}

// Error texts are compared whole, so reading the fields in another order fails the cases that hold
// two faults. Nested faults carry their full path: a text at index 1 of the report's windows gives
// "check.windows.[1]".
TEST(AuphonicJob, BadRecordsFailWithTheFirstFaultInReadingOrder) {
  const struct {
    std::string_view text;
    std::string error;  // DecodeError::to_string
  } cases[] = {
      {R"({"preset":"aligned","phase":"paused","mediaID":"m"})", R"(no job phase "paused")"},
      {R"({"preset":"loud","phase":"done","mediaID":"m"})", R"(no Auphonic preset "loud")"},
      // The word in its debug form: quotes and control characters escaped.
      {R"({"preset":"a\"b\n","phase":"done","mediaID":"m"})", R"(no Auphonic preset "a\"b\n")"},
      {R"({"preset":"aligned","phase":"Done","mediaID":"m"})", R"(no job phase "Done")"},
      // The required texts come before the preset's word, the word before the source stamp, the phase's word
      // before the optional fields.
      {R"({"preset":"loud","phase":"done"})", R"(mediaID: no value for key "mediaID")"},
      {R"({"preset":"loud","phase":"done","mediaID":"m","sourceStamp":5})", R"(no Auphonic preset "loud")"},
      {R"({"preset":"aligned","phase":"paused","mediaID":"m","uuid":5})", R"(no job phase "paused")"},
      {R"({"preset":"aligned","phase":"done","mediaID":"m","sourceStamp":5})", "sourceStamp: expected a string"},
      {R"({"phase":"done","mediaID":"m"})", R"(preset: no value for key "preset")"},
      {R"({"preset":"aligned","phase":null,"mediaID":"m"})", R"(phase: null for key "phase")"},
      {R"({"preset":"aligned","phase":"done","mediaID":"m","status":1.5})",
       "status: number does not fit in an integer"},
      {R"({"preset":"aligned","phase":"done","mediaID":"m","frames":"10"})", "frames: expected an integer"},
      {R"({"preset":"aligned","phase":"done","mediaID":"m","cancelRequested":1})", "cancelRequested: expected a bool"},
      {R"({"preset":"aligned","phase":"done","mediaID":"m","check":{"windows":[]}})",
       R"(check.method: no value for key "method")"},
      {R"({"preset":"aligned","phase":"done","mediaID":"m","check":{"method":"aligned","windows":[1,"x"]}})",
       "check.windows.[1]: expected a number"},
      {R"({"preset":"aligned","phase":"done","mediaID":"m","check":{"method":"aligned","shiftSamples":"0"}})",
       "check.shiftSamples: expected an integer"},
      {R"(["aligned"])", "expected an object"},
  };
  for (const auto& c : cases) {
    Result<AuphonicJob, DecodeError> job = decode(c.text);
    ASSERT_FALSE(job) << c.text;
    EXPECT_EQ(job.error().to_string(), c.error) << c.text;
  }
}

// is_final compares the enumerators by their order, so a phase added or moved around `Done`
// changes its answer without any compile error. The expected phases are therefore named one by one
// here.
TEST(AuphonicJob, PhaseWordsAreExactAndTheLaterPhasesFinal) {
  const std::vector<std::pair<std::string_view, AuphonicPhase>> words = {
      {"waiting", AuphonicPhase::Waiting},       {"created", AuphonicPhase::Created},
      {"uploaded", AuphonicPhase::Uploaded},     {"started", AuphonicPhase::Started},
      {"downloaded", AuphonicPhase::Downloaded}, {"done", AuphonicPhase::Done},
      {"failed", AuphonicPhase::Failed},         {"cancelled", AuphonicPhase::Cancelled},
  };
  for (const auto& [text, phase] : words) {
    EXPECT_EQ(phase_from_raw(text), phase);
    EXPECT_EQ(word(phase), text);
    EXPECT_EQ(is_final(phase),
              phase == AuphonicPhase::Done || phase == AuphonicPhase::Failed || phase == AuphonicPhase::Cancelled)
        << text;
  }
  // Near misses: the spelling with one l, a capital letter, an unknown word and the empty text.
  for (std::string_view other : {"canceled", "Waiting", "paused", ""}) EXPECT_EQ(phase_from_raw(other), std::nullopt);
}

}  // namespace
}  // namespace corvelin::auphonic
