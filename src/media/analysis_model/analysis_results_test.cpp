/*
 * Pins down the JSON form of the analysis records and the effect of word fixes. Most tests go
 * through read_then_write, which reads a text as one type and gives back either the text written
 * from it or "error: " and the message, so one string comparison covers both directions. The rest
 * call non_conforming_double and Transcript::corrected directly, for values that a text comparison
 * can't show, such as infinities and NaN.
 */
#include "media/analysis_model/analysis_results.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/obj.h"
#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"
#include "core/script/transcript_fixes.h"
#include "media/analysis_model/analysis_types.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// Walks the word tables themselves, so a kind or state added there is covered without a change
// here. Each word must come back unchanged, and the same word with a capital must fail, which
// shows that matching is by exact case.
TEST(AnalysisWords, KindsAndStatesReadExactlyTheirWords) {
  for (const auto& [kind, word] : EnumWords<AnalysisKind>::words) {
    EXPECT_EQ(analysis_kind_from_raw(word), kind);
    EXPECT_EQ(read_then_write<AnalysisKind>("\"" + std::string(word) + "\""), "\"" + std::string(word) + "\"");
    std::string capital(word);
    capital[0] = static_cast<char>(std::toupper(capital[0]));
    EXPECT_EQ(analysis_kind_from_raw(capital), std::nullopt);
    EXPECT_EQ(read_then_write<AnalysisKind>("\"" + capital + "\""),
              "error: cannot initialize AnalysisKind from invalid String value " + capital);
  }
  for (const auto& [state, word] : EnumWords<JobState>::words) {
    EXPECT_EQ(read_then_write<JobState>("\"" + std::string(word) + "\""), "\"" + std::string(word) + "\"");
    std::string capital(word);
    capital[0] = static_cast<char>(std::toupper(capital[0]));
    EXPECT_EQ(read_then_write<JobState>("\"" + capital + "\""),
              "error: cannot initialize JobState from invalid String value " + capital);
  }
  EXPECT_EQ(read_then_write<AnalysisKind>("3"), "error: expected a string");
  EXPECT_EQ(read_then_write<JobState>("null"), "error: expected a string");
  // Scoped enumerators compare by their underlying values, so moving these in the declaration can
  // break code that sorts by kind.
  EXPECT_LT(AnalysisKind::thumbnails, AnalysisKind::waveform);
  EXPECT_LT(AnalysisKind::isolatedVoice, AnalysisKind::converted);
}

// The inputs list their keys out of order on purpose: the same text coming out would prove nothing
// about sorting. Cases without message, confidence or heard must not gain a null for them.
TEST(AnalysisRecords, WriteTheirKeysInByteOrderAndLeaveAbsentOptionsOut) {
  const struct {
    // A plain function pointer lets one table hold round trips of different types.
    std::string (*round_trip)(std::string_view);
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {read_then_write<JobStatus>, R"({"state":"running","progress":1,"mediaID":"m","kind":"matte","id":"j"})",
       R"({"id":"j","kind":"matte","mediaID":"m","progress":1,"state":"running"})"},
      {read_then_write<JobStatus>,
       R"({"state":"failed","progress":0.5,"mediaID":"m","kind":"proxy","id":"j","message":"no"})",
       R"({"id":"j","kind":"proxy","mediaID":"m","message":"no","progress":0.5,"state":"failed"})"},
      {read_then_write<TranscriptWord>, R"({"text":"hi","start":1.5,"end":2})", R"({"end":2,"start":1.5,"text":"hi"})"},
      {read_then_write<TranscriptWord>, R"({"text":"hi","start":0,"end":0.5,"confidence":0.9,"heard":"high"})",
       R"({"confidence":0.9,"end":0.5,"heard":"high","start":0,"text":"hi"})"},
      {read_then_write<Transcript>, R"({"words":[],"language":"en-US","engine":"e"})",
       R"({"engine":"e","language":"en-US","words":[]})"},
      {read_then_write<ThumbnailStrip>, R"({"width":320,"interval":2,"height":180,"files":["t00000.jpg"]})",
       R"({"files":["t00000.jpg"],"height":180,"interval":2,"width":320})"},
      {read_then_write<Loudness>, R"({"integratedLUFS":-23.5,"truePeakDBTP":-1,"loudnessRange":4})",
       R"({"integratedLUFS":-23.5,"loudnessRange":4,"truePeakDBTP":-1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.round_trip(c.in), c.out) << c.in;
}

// A failure inside a nested value is prefixed with the way to it: the first word's bad text reads
// words.[0].text. A missing key appears twice, once as the path and once in the message.
TEST(AnalysisRecords, FailuresCarryTheirKeyPaths) {
  EXPECT_EQ(read_then_write<JobStatus>(R"({"id":"j","kind":"Matte","mediaID":"m","state":"done","progress":1})"),
            "error: kind: cannot initialize AnalysisKind from invalid String value Matte");
  EXPECT_EQ(read_then_write<Transcript>(R"({"language":"en","engine":"e","words":[{"text":3,"start":0,"end":1}]})"),
            "error: words.[0].text: expected a string");
  EXPECT_EQ(read_then_write<Transcript>(R"({"language":"en","engine":"e"})"),
            "error: words: no value for key \"words\"");
  EXPECT_EQ(read_then_write<ThumbnailStrip>(R"({"interval":"2","files":[],"width":1,"height":1})"),
            "error: interval: expected a number");
}

// The last checks show two shapes of error. An unknown string is refused by non_conforming_double
// itself, with the key just in the sentence; a missing key or a value of another type is refused
// by the ordinary number reading, which puts "v: " in front.
TEST(NonConformingDouble, ReadsTheCacheWritersStringsAndOrdinaryNumbers) {
  const auto read = [](std::string_view json) {
    auto parsed = parse(json);
    return non_conforming_double(*Obj::of(*parsed), "v");
  };
  EXPECT_EQ(read(R"({"v":"-inf"})"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(read(R"({"v":"inf"})"), std::numeric_limits<double>::infinity());
  // NaN is unequal even to itself, so it can't be checked with EXPECT_EQ like the others.
  EXPECT_TRUE(std::isnan(*read(R"({"v":"nan"})")));
  EXPECT_EQ(read(R"({"v":-23.5})"), -23.5);
  EXPECT_EQ(read(R"({"v":"Inf"})").error().to_string(), "expected a number for key \"v\"");
  EXPECT_EQ(read(R"({})").error().to_string(), "v: no value for key \"v\"");
  EXPECT_EQ(read(R"({"v":true})").error().to_string(), "v: expected a number");
  EXPECT_EQ(read_then_write<Loudness>(R"({"integratedLUFS":"loud","truePeakDBTP":0,"loudnessRange":0})"),
            "error: expected a number for key \"integratedLUFS\"");
}

TEST(NonConformingDouble, SilenceStaysANumberUntilTheCacheWriterTurnsIt) {
  const Loudness silence{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0};
  const Json written = to_json(silence);
  // as_num gives null for anything but a number, so this fails if the codec itself starts writing
  // "-inf" as a string.
  EXPECT_NE(written.as_object()->find("integratedLUFS")->as_num(), nullptr);
  // The text is written by hand in the cache file's form, not taken from the value above.
  // Comparing whole records works since infinities equal themselves; a NaN field would make it
  // fail.
  auto back = from_json<Loudness>(*parse(R"({"integratedLUFS":"-inf","truePeakDBTP":"-inf","loudnessRange":0})"));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, silence);
}

// Confidence is always 0.5, so comparing whole words also shows that a correction leaves it alone.
TranscriptWord word(std::string text, double start, double end, std::optional<std::string> heard = {}) {
  return TranscriptWord{std::move(text), Time::from_seconds(start), Time::from_seconds(end), 0.5, std::move(heard)};
}

TEST(TranscriptCorrected, AppliesReplacementsAndRemovalsKeepingTheRecognisersWord) {
  const Transcript heard{"en-US",
                         "e",
                         {word("the", 0, 0.5), word("quik", 0.5, 1), word("brown", 1, 1.5, "brawn"),
                          word("fox", 1.5, 2), word("jumps", 2, 2.5)}};
  // With no fixes the transcript must come back equal, including the "brawn" heard earlier.
  EXPECT_EQ(Transcript::corrected(heard, {}), heard);

  const std::vector<WordFix> fixes = {
      {"the", Time::from_seconds(0), Time::from_seconds(0.5)},      // same text: unchanged, no heard
      {"quick", Time::from_seconds(0.5), Time::from_seconds(1)},    // replaced, heard takes "quik"
      {"bruin", Time::from_seconds(1), Time::from_seconds(1.5)},    // replaced, earlier heard stays
      {"leaps", Time::from_seconds(1.5), Time::from_seconds(2.5)},  // two words, one token: one removed
  };
  const Transcript fixed = Transcript::corrected(heard, fixes);
  // The last fix spans both "fox" and "jumps" but brings one word. Its text lands on the later
  // one, which keeps its times 2 to 2.5 and takes "jumps" as heard, while "fox" drops out: five
  // words become four.
  const Transcript expected{"en-US",
                            "e",
                            {word("the", 0, 0.5), word("quick", 0.5, 1, "quik"), word("bruin", 1, 1.5, "brawn"),
                             word("leaps", 2, 2.5, "jumps")}};
  EXPECT_EQ(fixed, expected);
}

}  // namespace
}  // namespace corvelin
