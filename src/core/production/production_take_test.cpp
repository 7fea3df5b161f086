/*
 * Pins down how takes and their parts read from JSON and write back: which keys are required,
 * which fall back, where defaults come from and which error wins when several values are wrong.
 * Most tests are tables of JSON text with the expected result, and each failure message carries
 * the row's text. Expected output is compared character by character, with keys in alphabetical
 * order, so adding a field that is written means updating those strings. The last test covers the
 * structs' own comparison and uses no JSON.
 */
#include "core/production/production_take.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// The parse result is unwrapped here, so the text must be well-formed JSON; only decode errors
// reach the caller.
Result<ProductionTake, DecodeError> read_take(const std::string& text) {
  return from_json<ProductionTake>(parse(text).value());
}

Time seconds(double s) { return Time::from_seconds(s); }

TEST(ProductionTake, IdAloneGivesDefaultsAndWritesOnlyTheAlwaysKeys) {
  auto t = read_take(R"({"id":"t1"})");
  ASSERT_TRUE(t);
  // The expected take is default-built with just the id and the name set, so the comparison also
  // proves that nothing else was touched by the read.
  ProductionTake expected;
  expected.id = "t1";
  expected.name = "t1";
  EXPECT_EQ(*t, expected);
  EXPECT_EQ(t->status, ProductionTakeStatus::good);
  EXPECT_EQ(to_compact(to_json(*t)),
            R"({"duration":0,"id":"t1","marks":[],"mediaIDs":[],"name":"t1","prompter":[],"readings":[],)"
            R"("status":"good","take":0})");

  // A null name also takes the id; a given name stays.
  EXPECT_EQ(read_take(R"({"id":"t1","name":null})")->name, "t1");
  // An empty name is a given value, so it must not be replaced by the id.
  EXPECT_EQ(read_take(R"({"id":"t1","name":""})")->name, "");
}

TEST(ProductionTake, FullTakeWritesEveryFieldAndReadsBack) {
  ProductionTake t;
  t.id = "take_1";
  t.name = "Intro, take 2";
  t.mediaIDs = {"med_a", "med_b"};
  t.voiceMediaID = "med_b";
  t.script = "scr_1";
  t.chapter = 3;
  t.take = 2;
  t.status = ProductionTakeStatus::rejected;
  t.retakeOf = 1;
  t.duration = seconds(12.5);
  t.recording = "rec_9";
  t.segment = 4;
  // The first sample has every optional value and the second has none, so the expected text shows
  // both forms: chapter, wpm and word are written for one and left out for the other. The
  // fractions are exact in binary, which keeps the digits and the comparison exact.
  t.prompter = {{seconds(0.25), 0.125, 3, true, 150.5, 17},
                {seconds(0.5), 0.25, std::nullopt, false, std::nullopt, std::nullopt}};
  t.prompterWords = ProductionTakePrompterWords::proportional;
  t.marks = {{seconds(1), ProductionTakeMarkKind::retake, "oops", "again"},
             {seconds(2), ProductionTakeMarkKind::chapter, "", std::nullopt}};
  // In the written form the values stand for version, engine, transcript, transcriptWords, words
  // and substitutions. The substitution pair becomes a nested array, [[1,4]].
  t.alignment = ScriptAlignment{1, "engine-2", "fp", 3, {0, -1, 1}, {{1, 4}}};
  t.readings = {{"l1", seconds(0.5), seconds(2), 0, 2, 3, 0, 1, 0}};

  // The round trip goes through the Json value and the text is checked separately, so a failure
  // tells whether the codec or the written form changed.
  const Json written = to_json(t);
  EXPECT_EQ(from_json<ProductionTake>(written).value(), t);
  EXPECT_EQ(
      to_compact(written),
      R"({"alignment":{"engine":"engine-2","substitutions":[[1,4]],"transcript":"fp","transcriptWords":3,)"
      R"("version":1,"words":[0,-1,1]},"chapter":3,"duration":12.5,"id":"take_1",)"
      R"("marks":[{"kind":"retake","name":"oops","note":"again","time":1},{"kind":"chapter","name":"","time":2}],)"
      R"("mediaIDs":["med_a","med_b"],"name":"Intro, take 2",)"
      R"("prompter":[{"chapter":3,"playing":true,"progress":0.125,"time":0.25,"word":17,"wpm":150.5},)"
      R"({"playing":false,"progress":0.25,"time":0.5}],"prompterWords":"proportional",)"
      R"("readings":[{"added":1,"dropped":0,"end":2,"firstTranscriptWord":0,"lastTranscriptWord":2,"line":"l1",)"
      R"("matched":3,"start":0.5,"substituted":0}],"recording":"rec_9","retakeOf":1,"script":"scr_1",)"
      R"("segment":4,"status":"rejected","take":2,"voiceMediaID":"med_b"})");
}

TEST(ProductionTake, LenientWordsFallBack) {
  // Both lenient keys are tested in one row because they fall back differently: status to good,
  // prompterWords to no value.
  struct Case {
    const char* json;
    ProductionTakeStatus status;
    std::optional<ProductionTakePrompterWords> prompter_words;
  };
  // Matching is exact: "Rejected" and "Proportional" fall back because of their capital letter.
  // The array ["rejected"] falls back too, although it holds a valid word.
  const Case cases[] = {
      {R"({"id":"t","status":"rejected","prompterWords":"calibrated"})", ProductionTakeStatus::rejected,
       ProductionTakePrompterWords::calibrated},
      {R"({"id":"t","status":"Rejected","prompterWords":"linear"})", ProductionTakeStatus::good, std::nullopt},
      {R"({"id":"t","status":1,"prompterWords":1})", ProductionTakeStatus::good, std::nullopt},
      {R"({"id":"t","status":null,"prompterWords":null})", ProductionTakeStatus::good, std::nullopt},
      {R"({"id":"t","status":["rejected"],"prompterWords":"Proportional"})", ProductionTakeStatus::good, std::nullopt},
  };
  for (const Case& c : cases) {
    auto t = read_take(c.json);
    ASSERT_TRUE(t) << c.json;
    EXPECT_EQ(t->status, c.status) << c.json;
    EXPECT_EQ(t->prompterWords, c.prompter_words) << c.json;
    // An unreadable word must disappear from the output altogether, so the key is present exactly
    // when a value was read.
    EXPECT_EQ((to_json(*t).as_object()->find("prompterWords") != nullptr), c.prompter_words.has_value()) << c.json;
  }

  struct MarkCase {
    const char* json;
    ProductionTakeMarkKind kind;
  };
  // Unlike a take, which needs an id, a mark may be completely empty and still read.
  const MarkCase marks[] = {
      {R"({})", ProductionTakeMarkKind::manual},
      {R"({"kind":"cue"})", ProductionTakeMarkKind::cue},
      {R"({"kind":"Cue"})", ProductionTakeMarkKind::manual},
      {R"({"kind":2})", ProductionTakeMarkKind::manual},
  };
  for (const MarkCase& c : marks) {
    auto m = from_json<ProductionTakeMark>(parse(c.json).value());
    ASSERT_TRUE(m) << c.json;
    EXPECT_EQ(m->kind, c.kind) << c.json;
  }

  // On their own the readers report the word they could not read.
  EXPECT_EQ(from_json<ProductionTakeStatus>(parse(R"("Rejected")").value()).error().to_string(),
            "cannot initialize ProductionTakeStatus from invalid String value Rejected");
  EXPECT_EQ(from_json<ProductionTakeMarkKind>(parse(R"("Cue")").value()).error().to_string(),
            "cannot initialize ProductionTakeMarkKind from invalid String value Cue");
  EXPECT_EQ(from_json<ProductionTakePrompterWords>(parse(R"("linear")").value()).error().to_string(),
            "cannot initialize ProductionTakePrompterWords from invalid String value linear");
  EXPECT_EQ(from_json<ProductionTakePrompterWords>(parse("1").value()).error().to_string(), "expected a string");
}

TEST(ProductionTake, WrongValuesFailWithTheirPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The rows go from the take itself down into its nested records. An element's error carries the
  // full path from the take, as in readings.[0].line for a reading without its line. A mark with
  // kind "bad" gets past the kind and fails at its name, since only the kind is lenient.
  const Case cases[] = {
      {R"("t1")", "expected an object"},
      {R"({"name":"t1"})", "id: no value for key \"id\""},
      {R"({"id":null})", "id: null for key \"id\""},
      {R"({"id":"t","name":5})", "name: expected a string"},
      {R"({"id":"t","mediaIDs":"m"})", "mediaIDs: expected an array"},
      {R"({"id":"t","mediaIDs":["m",1]})", "mediaIDs.[1]: expected a string"},
      {R"({"id":"t","chapter":1.5})", "chapter: number does not fit in an integer"},
      {R"({"id":"t","take":"2"})", "take: expected an integer"},
      {R"({"id":"t","duration":"1"})", "duration: expected a number"},
      {R"({"id":"t","segment":true})", "segment: expected an integer"},
      {R"({"id":"t","prompter":[{},{"playing":1}]})", "prompter.[1].playing: expected a bool"},
      {R"({"id":"t","prompter":[{"wpm":"fast"}]})", "prompter.[0].wpm: expected a number"},
      {R"({"id":"t","marks":[{"kind":"bad","name":3}]})", "marks.[0].name: expected a string"},
      {R"({"id":"t","alignment":3})", "alignment: expected an object"},
      {R"({"id":"t","alignment":{"words":[1,1.5]}})", "alignment.words.[1]: number does not fit in an integer"},
      {R"({"id":"t","readings":[{"start":1}]})", "readings.[0].line: no value for key \"line\""},
      // A wrong value under a lenient key never hides a later failure.
      {R"({"id":"t","status":5,"readings":5})", "readings: expected an array"},
  };
  for (const Case& c : cases) {
    auto r = read_take(c.json);
    // The assertion has to come before error() is used, as a successful result holds no error. It
    // also ends the test at the first row that reads when it should not.
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().to_string(), c.error) << c.json;
  }
}

TEST(ProductionTakeReading, DefaultsComeFromValuesReadBefore) {
  struct Case {
    const char* json;
    Time start, end;
    std::int64_t first, last;
  };
  // A row with only firstTranscriptWord 12 must give 12 for the last word as well, not the
  // struct's own default of 0. A null end counts as missing and takes the start.
  const Case cases[] = {
      {R"({"line":"l1"})", Time{}, Time{}, 0, 0},
      {R"({"line":"l1","start":2.5})", seconds(2.5), seconds(2.5), 0, 0},
      {R"({"line":"l1","start":2.5,"end":null})", seconds(2.5), seconds(2.5), 0, 0},
      {R"({"line":"l1","start":2.5,"end":3})", seconds(2.5), seconds(3), 0, 0},
      {R"({"line":"l1","firstTranscriptWord":12})", Time{}, Time{}, 12, 12},
      {R"({"line":"l1","firstTranscriptWord":12,"lastTranscriptWord":15})", Time{}, Time{}, 12, 15},
      // Nothing ties end to start or last to first beyond the defaults.
      {R"({"line":"l1","start":4,"end":1,"firstTranscriptWord":9,"lastTranscriptWord":2})", seconds(4), seconds(1), 9,
       2},
  };
  for (const Case& c : cases) {
    auto r = from_json<ProductionTakeReading>(parse(c.json).value());
    ASSERT_TRUE(r) << c.json;
    EXPECT_EQ(r->start, c.start) << c.json;
    EXPECT_EQ(r->end, c.end) << c.json;
    EXPECT_EQ(r->firstTranscriptWord, c.first) << c.json;
    EXPECT_EQ(r->lastTranscriptWord, c.last) << c.json;
  }

  // Start and first word are read before the line, so their errors win over a missing line.
  struct ErrorCase {
    const char* json;
    const char* error;
  };
  // Rows with several problems pin the reading order. {"end":"x"} reports the missing line because
  // line is read before end, and the row with both end and matched wrong reports end.
  const ErrorCase errors[] = {
      {R"({"start":"x"})", "start: expected a number"},
      {R"({"firstTranscriptWord":"x"})", "firstTranscriptWord: expected an integer"},
      {R"({"end":"x"})", "line: no value for key \"line\""},
      {R"({"line":"l","end":"x","matched":"x"})", "end: expected a number"},
      {R"({"line":"l","substituted":-1.5})", "substituted: number does not fit in an integer"},
  };
  for (const ErrorCase& c : errors) {
    auto r = from_json<ProductionTakeReading>(parse(c.json).value());
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().to_string(), c.error) << c.json;
  }

  // Every key is written, the derived ones included.
  auto r = from_json<ProductionTakeReading>(parse(R"({"line":"l1","start":2.5,"firstTranscriptWord":7})").value());
  // The input leaves out end and lastTranscriptWord; they come out as 2.5 and 7, taken from start
  // and firstTranscriptWord.
  EXPECT_EQ(to_compact(to_json(*r)),
            R"({"added":0,"dropped":0,"end":2.5,"firstTranscriptWord":7,"lastTranscriptWord":7,"line":"l1",)"
            R"("matched":0,"start":2.5,"substituted":0})");
}

TEST(ProductionTakePrompterSample, PlayingIsAlwaysWritten) {
  // Three inputs must give the same text: missing, null and false are no longer distinguishable
  // after a read.
  for (const char* json : {R"({})", R"({"playing":null})", R"({"playing":false})"}) {
    auto s = from_json<ProductionTakePrompterSample>(parse(json).value());
    ASSERT_TRUE(s) << json;
    EXPECT_EQ(to_compact(to_json(*s)), R"({"playing":false,"progress":0,"time":0})") << json;
  }
}

TEST(ProductionTake, DurationLandsOnTheSampleGrid) {
  // Time counts in whole units, Time::per_second to a second. The extra 0.00001 s is too small to
  // reach the next unit, so the duration equals one second exactly and the excess is lost on
  // reading.
  EXPECT_EQ(read_take(R"({"id":"t","duration":1.00001})")->duration, Time{Time::per_second});
}

TEST(ProductionTake, EqualityLooksAtEveryFieldAndNaNEqualsNothing) {
  ProductionTake base;
  base.id = "t";
  // The sample carries a wpm and the take an alignment so that the variants below have something
  // to change or remove.
  base.prompter = {{seconds(1), 0.5, std::nullopt, true, 120.0, 3}};
  base.alignment = ScriptAlignment{1, "e", "fp", 1, {0}, {}};
  EXPECT_EQ(base, ProductionTake(base));

  // Each variant starts as a copy of base and changes one nested value, so an inequality can only
  // come from that value.
  ProductionTake progress = base;
  progress.prompter[0].progress = 0.51;
  EXPECT_NE(progress, base);

  ProductionTake alignment = base;
  // A list with one all-zero pair must still differ from an empty list.
  alignment.alignment->substitutions = {{0, 0}};
  EXPECT_NE(alignment, base);

  ProductionTake no_alignment = base;
  // An absent alignment differs from a present one, whatever the present one holds.
  no_alignment.alignment.reset();
  EXPECT_NE(no_alignment, base);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  ProductionTake nan_progress = base;
  nan_progress.prompter[0].progress = nan;
  // NaN compares unequal to itself and the defaulted operator compares doubles with ==, so such a
  // take differs even from its own copy. Code that looks for changes by comparing takes would see
  // one every time.
  EXPECT_NE(nan_progress, ProductionTake(nan_progress));
  ProductionTake nan_wpm = base;
  // The same holds inside an optional: when both sides have a value, the values themselves are
  // compared.
  nan_wpm.prompter[0].wpm = nan;
  EXPECT_NE(nan_wpm, ProductionTake(nan_wpm));

  // -0 and 0 are the same number.
  ProductionTake negative_zero = base;
  negative_zero.prompter[0].progress = 0.0;
  ProductionTake positive_zero = negative_zero;
  positive_zero.prompter[0].progress = -0.0;
  // The two zeros differ in their sign bit, so replacing the field comparison with a bytewise one
  // would break this.
  EXPECT_EQ(negative_zero, positive_zero);
}

}  // namespace
}  // namespace corvelin
