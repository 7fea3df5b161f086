/*
 * Feeds small JSON texts to the transcript reader and checks either the whole value that comes
 * back or the exact error text. Most cases go through the read helper, which pins the clock so
 * that undated transcripts compare equal to a constant; only the codec check uses the real system
 * clock. The cases cover defaults, word order and the key paths of errors.
 */
#include "format/recording/session_transcript.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin::format {
namespace {

const Date kNow{789'000'000.5};
const DateClock kClock = [] { return kNow; };

// Dereferences the parse result unchecked, so the text must be well-formed JSON: failures seen
// through this helper come from decoding, not from parsing.
Result<SessionTranscript, DecodeError> read(std::string_view text) {
  return SessionTranscript::from_json(*parse(text), kClock);
}

TEST(SessionTranscript, MissingKeysTakeDefaults) {
  const SessionTranscript empty{.created_at = kNow};
  EXPECT_EQ(read("{}").value(), empty);
  EXPECT_EQ(read(R"({"createdAt":null,"version":null,"engine":null,"modelID":null,"segments":null})").value(), empty);
  EXPECT_EQ(read("{}")->version, 1);

  // One document mixes several cases: an unknown key is ignored, a negative version is kept as it
  // is, the first segment is all defaults, and the only word has no "end", so it ends at its
  // start, 1.5.
  const SessionTranscript t =
      read(R"({"createdAt":"2024-05-06T07:08:09Z","version":-4,"engine":"whisper","modelID":"base.en",)"
           R"("extra":[1,2],"segments":[{},{"segmentIndex":3,"words":[{"text":"hi","start":1.5}]}]})")
          .value();
  EXPECT_EQ(t.created_at, Date::parse_iso8601("2024-05-06T07:08:09Z"));
  EXPECT_EQ(t.version, -4);
  EXPECT_EQ(t.engine, "whisper");
  EXPECT_EQ(t.model_id, "base.en");
  EXPECT_EQ(t.segments, (std::vector<TranscriptSegment>{
                            {},
                            {.segment_index = 3, .words = {{.text = "hi", .start = 1.5, .end = 1.5}}},
                        }));

  // The codec dates an undated transcript with the system clock.
  const Date before = Date::now();
  const Date created = from_json<SessionTranscript>(*parse("{}"))->created_at;
  // The codec's exact moment cannot be known, so it is bracketed between a clock reading before
  // the call and one after it.
  EXPECT_LE(before, created);
  EXPECT_LE(created, Date::now());
}

TEST(SessionTranscript, WordsComeInTimeOrderKeepingTiesAsWritten) {
  // "z" has no "start" and so counts as 0, which puts it first although it is written last; "a"
  // and "b" tie at 1.0 and stay as written.
  const SessionTranscript t = read(R"({"segments":[{"words":[{"text":"c","start":2.0},{"text":"a","start":1.0},)"
                                   R"({"text":"b","start":1.0,"end":1.4,"confidence":0.9},{"text":"z"}]}]})")
                                  .value();
  std::vector<std::string> order;
  for (const TranscriptWord& w : t.segments[0].words) order.push_back(w.text);
  EXPECT_EQ(order, (std::vector<std::string>{"z", "a", "b", "c"}));
  // Sorting moves whole words: the end and the confidence travel with the text.
  EXPECT_EQ(t.segments[0].words[2], (TranscriptWord{.text = "b", .start = 1.0, .end = 1.4, .confidence = 0.9}));

  // The factory orders words without any JSON involved. "3" and "2" both start at 3 and keep their
  // given order, while the negative start goes first.
  const TranscriptSegment s = TranscriptSegment::create(
      7, {{.text = "3", .start = 3}, {.text = "1", .start = 1}, {.text = "2", .start = 3}, {.text = "0", .start = -1}});
  order.clear();
  for (const TranscriptWord& w : s.words) order.push_back(w.text);
  EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "3", "2"}));
  EXPECT_EQ(s.segment_index, 7);
}

TEST(SessionTranscript, WrongTypesFailWithTheirKeyPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Paths join keys and zero-based "[n]" elements with dots; a failure at the root has no path,
  // only the message.
  const Case cases[] = {
      {R"({"segments":{}})", "segments: expected an array"},
      {R"({"segments":[{"words":[{"start":"1.5"}]}]})", "segments.[0].words.[0].start: expected a number"},
      {R"({"segments":[{},{"words":{"0":{}}}]})", "segments.[1].words: expected an array"},
      {R"({"segments":[{"words":[{},{"confidence":true}]}]})", "segments.[0].words.[1].confidence: expected a number"},
      {R"({"segments":[{"segmentIndex":"one"}]})", "segments.[0].segmentIndex: expected an integer"},
      {R"({"segments":[7]})", "segments.[0]: expected an object"},
      {R"({"createdAt":"yesterday"})", "createdAt: Expected date string to be ISO8601-formatted."},
      {R"({"createdAt":"2024-05-06T07:08:09.250Z"})", "createdAt: Expected date string to be ISO8601-formatted."},
      {R"({"createdAt":1700000000})", "createdAt: expected a string"},
      {R"({"version":1.5})", "version: number does not fit in an integer"},
      {R"({"engine":false})", "engine: expected a string"},
      {R"([])", "expected an object"},
  };
  // Streaming the JSON names the failing row, which the error text alone might not.
  for (const Case& c : cases) EXPECT_EQ(read(c.json).error().to_string(), c.error) << c.json;
}

}  // namespace
}  // namespace corvelin::format
