/*
 * Pins down the lookups with tables of cases, and the take texts with a small project whose takes
 * each reach a different branch of texts. Helpers flatten a Result into one string, so a case can
 * state a value or a full error message in the same field. The fixture serves raw and refined
 * transcripts from maps that a test may edit before it calls texts. Error wording is compared in
 * full, so changing a message in the code means changing it here.
 */
#include "api/ops/script/script_tools.h"

#include <gtest/gtest.h>

#include "api/testing/production_fixture.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

using namespace test_timeline;
namespace pf = production_fixture;

// Folds the three outcomes into one string: "code: message" for an error, the index for a chapter,
// "none" for a success without one.
std::string outcome_of(const Result<std::optional<std::int64_t>, ServiceError>& r) {
  if (!r) return r.error().code + ": " + r.error().message;
  return r->has_value() ? std::to_string(**r) : "none";
}

TEST(ChapterIndex, ReadsChapterIDsAndNumbers) {
  // Takes the text as the message quotes it, which is after trimming and lowering.
  const auto refused = [](const char* shown) {
    return std::string("badRequest: `chapter` is a chapter ID like ch2 (or its number, 2); \"") + shown +
           "\" isn't one.";
  };
  struct Case {
    std::optional<std::string> text;
    std::string outcome;
  };
  // The long "ch" case is the largest 64-bit number, still accepted because 1 is taken off after
  // parsing; the 30-digit one overflows and is refused. "chapter 2" loses its "ch" and fails on
  // the letters left over, and "ch 2" fails on the blank.
  const std::vector<Case> cases = {
      {std::nullopt, "none"},
      {"", "none"},
      {" \t ", "none"},
      {"ch2", "1"},
      {"CH2", "1"},
      {"2", "1"},
      {"+2", "1"},
      {" Ch3\t", "2"},
      {"ch9223372036854775807", "9223372036854775806"},
      {"ch", refused("ch")},
      {"ch0", refused("ch0")},
      {"0", refused("0")},
      {"-1", refused("-1")},
      {"ch-2", refused("ch-2")},
      {"ch 2", refused("ch 2")},
      {"ch+", refused("ch+")},
      {"2a", refused("2a")},
      {"chapter 2", refused("chapter 2")},
      {"\nch2", refused("\nch2")},
      {"123456789012345678901234567890", refused("123456789012345678901234567890")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome_of(script_tools::chapter_index(c.text)), c.outcome) << c.text.value_or("<none>");
}

// The s2 Script is named like the ID of s1 and no take reads it. Takes t1 and t3 share s3, and t4
// points at a Script that isn't there.
Production two_scripts() {
  Production p;
  p.scripts = {pf::script("s1", "Intro", {{"a b"}}), pf::script("s2", "s1", {{"c d"}}),
               pf::script("s3", "Outro", {{"e f"}})};
  p.takes = {pf::take("t1", "s3", "med_a", 1), pf::take("t2", "s1", "med_a", 2), pf::take("t3", "s3", "med_a", 3),
             pf::take("t4", "gone", "med_a", 4)};
  return p;
}

// Joins the IDs with commas in the order returned, so a wrong order fails as well as a wrong
// choice.
std::string selected(const Result<std::vector<ProductionScript>, ServiceError>& r) {
  if (!r) return r.error().code + ": " + r.error().message;
  std::string out;
  for (const ProductionScript& s : *r) out += (out.empty() ? "" : ",") + s.id;
  return out;
}

TEST(SelectScripts, ByIDOrNameElseEveryScriptThatWasRead) {
  const Production p = two_scripts();
  struct Case {
    Production production;
    std::optional<std::string> name;
    std::string outcome;
  };
  // With no name the result is "s1,s3" although t1 reads s3 first, and "gone" leaves no trace.
  // "outro" fails because names are compared with case. Scripts without takes give an empty
  // success, not an error.
  const std::vector<Case> cases = {
      // "s1" is the first Script's ID and the second's name: the first in production order wins.
      {p, "s1", "s1"},
      {p, "Outro", "s3"},
      {p, std::nullopt, "s1,s3"},
      {p, "outro", "notFound: No Script outro. The project has s1 (Intro), s2 (s1), s3 (Outro)."},
      {Production{}, "x", "notFound: No Script x. The project has none."},
      {Production{p.scripts, {}}, std::nullopt, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(selected(script_tools::scripts(c.production, c.name)), c.outcome);
}

TEST(CheckLines, EveryIDMustBeALineOfTheGivenScripts) {
  const Production p = two_scripts();
  const auto outcome = [](const Result<void, ServiceError>& r) {
    return r ? std::string("ok") : r.error().code + ": " + r.error().message;
  };
  using Lines = std::optional<std::vector<std::string>>;
  EXPECT_EQ(outcome(script_tools::check_lines(std::nullopt, {})), "ok");
  EXPECT_EQ(outcome(script_tools::check_lines(Lines(std::vector<std::string>{}), p.scripts)), "ok");
  EXPECT_EQ(outcome(script_tools::check_lines(Lines{{"ch1.l1"}}, p.scripts)), "ok");
  // The first ID passes, the second fails on its case alone, and ch9.l9 goes unmentioned because
  // the check has already returned.
  EXPECT_EQ(outcome(script_tools::check_lines(Lines{{"ch1.l1", "CH1.L1", "ch9.l9"}}, {p.scripts[0], p.scripts[2]})),
            "notFound: No line CH1.L1 in \"Intro\" or \"Outro\". Line IDs look like ch1.l3; `nimbrello script` "
            "lists them.");
  EXPECT_EQ(outcome(script_tools::check_lines(Lines{{"ch1.l1"}}, {})),
            "notFound: No line ch1.l1 in . Line IDs look like ch1.l3; `nimbrello script` lists them.");
}

TEST(TakeTextSaid, JoinsTheWordsOfARangeThatFits) {
  const SharedTakeText text =
      pf::text(pf::take("t1", "s1", "med_a", 1), pf::script("s1", "Intro", {{"a b c d"}}),
               pf::words({{"a", 0, 1}, {"b", 1, 2}, {"c", 2, 3}, {"d", 3, 4}}), {0, 1, 2, 3}, {});
  struct Case {
    std::int64_t first;
    std::int64_t last;
    const char* said;
  };
  // The refused ranges are a reversed one, one that starts below zero, and one whose end, 4, is
  // just past the last index, 3.
  for (const Case c : {Case{0, 0, "a"}, Case{1, 3, "b c d"}, Case{2, 1, ""}, Case{-1, 3, ""}, Case{0, 4, ""}})
    EXPECT_EQ(text->said(c.first, c.last), c.said) << c.first << "-" << c.last;
  // A default take text has no words, so even 0 to 0 doesn't fit.
  EXPECT_EQ(ScriptToolsTakeText{}.said(0, 0), "");
}

// Five takes of one Script: t1 on med_a with a current stored alignment; t2 and t3 on med_b, which has no
// transcript (t2 keeps a stored alignment, t3 has none); t4 on med_c, whose stored alignment is out of date;
// t5 read against no Script.
class TakeTextsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Over the whole Script the words count 0 to 3: "hello there" is 0 and 1, "good bye" is 2 and
    // 3. The alignments and readings below use these indexes.
    script_ = pf::script("s1", "Intro", {{"hello there", "good bye"}});
    project_ = timeline({});
    for (const char* id : {"med_b", "med_c"})
      project_.media.push_back(
          MediaItem::with_id(id, std::string("/media/") + id + ".wav", MediaKind::audio, MediaRole::other));
    project_.media[0].takeOffset = sec(2);

    // Take time is media time plus 2 s on med_a.
    heard_ = pf::words({{"hello", 2, 2.5}, {"there", 2.5, 3}, {"good", 4, 4.5}, {"bye", 4.5, 5}});
    // The transcript is built with the 2 s offset, so that texts, which adds takeOffset, arrives
    // back at the times in heard_.
    source_.heard["med_a"] = pf::transcript_of(heard_, sec(2));
    source_.heard["med_c"] = pf::transcript_of(heard_);

    ProductionTake t1 = pf::take("t1", "s1", "med_a", 1);
    t1.alignment = pf::alignment(heard_, {0, 1, 2, 3});
    // Stored times that the words correct; the -1 reading keeps its own.
    t1.readings = {pf::reading("ch1.l1", 0, 1, 0, 0, 2), pf::reading("ch1.l2", -1, 3, 7, 8, 2)};
    ProductionTake t2 = pf::take("t2", "s1", "med_b", 2);
    t2.alignment = pf::alignment(heard_, {0, 1, 2, 3});
    t2.readings = {pf::reading("ch1.l1", 0, 1, 9, 10, 2)};
    ProductionTake t4 = pf::take("t4", "s1", "med_c", 4);
    // Both the version and the -1 entries differ from what a new alignment gives, so the test can
    // tell whether the take was aligned again.
    t4.alignment = pf::alignment(heard_, {-1, -1, -1, -1});
    t4.alignment->version = 0;
    ProductionTake t5 = pf::take("t5", "s1", "med_a", 5);
    t5.script.reset();
    // The media list has no med_x, so t6 is dropped before its transcript is asked for and doesn't
    // show up in missing.
    project_.production =
        Production{{script_}, {t1, t2, pf::take("t3", "s1", "med_b", 3), t4, t5, pf::take("t6", "s1", "med_x", 6)}};
  }

  ProductionScript script_;
  Project project_;
  std::vector<ScriptAlignerWord> heard_;
  pf::ScriptAnalysisSource source_;
};

// Of the six takes t1, t2 and t4 give texts. t3 has neither words nor an alignment, t5 has no
// Script and t6 has no media item.
TEST_F(TakeTextsTest, GathersWordsAlignmentsAndReadingsOfEachUsableTake) {
  const ScriptToolsTexts texts = script_tools::texts(project_, source_);
  ASSERT_EQ(texts.takes.size(), 3u);
  // Listed twice because t2 and t3 each needed it; t2 counts even though its stored alignment
  // still gives a text.
  EXPECT_EQ(texts.missing, (std::vector<std::string>{"med_b", "med_b"}));

  const ScriptToolsTakeText& t1 = *texts.takes[0];
  EXPECT_EQ(t1.take.id, "t1");
  EXPECT_EQ(t1.words, heard_);
  EXPECT_EQ(t1.alignment, *project_.production->takes[0].alignment);
  ASSERT_EQ(t1.readings.size(), 2u);
  // The stored 0 to 0 becomes 2 to 3: the start of "hello" and the end of "there".
  EXPECT_EQ(t1.readings[0].start, sec(2));
  EXPECT_EQ(t1.readings[0].end, sec(3));
  // The first word of this reading is -1, so retiming passes over it and the stored 7 to 8 stays.
  EXPECT_EQ(t1.readings[1].start, sec(7));
  EXPECT_EQ(t1.readings[1].end, sec(8));

  // No transcript: no words, the stored alignment and readings as they were.
  const ScriptToolsTakeText& t2 = *texts.takes[1];
  EXPECT_EQ(t2.take.id, "t2");
  EXPECT_TRUE(t2.words.empty());
  EXPECT_EQ(t2.readings, project_.production->takes[1].readings);

  // Out of date: aligned anew, and only the take text has the new alignment.
  const ScriptToolsTakeText& t4 = *texts.takes[2];
  EXPECT_EQ(t4.take.id, "t4");
  EXPECT_EQ(t4.alignment.version, script_aligner::kVersion);
  EXPECT_EQ(t4.alignment.words, (std::vector<std::int64_t>{0, 1, 2, 3}));
  EXPECT_FALSE(t4.readings.empty());
  // Reads the project again after the call, to show that the new alignment was not written back.
  EXPECT_EQ(project_.production->takes[3].alignment->version, 0);
}

TEST_F(TakeTextsTest, RefinedWordsOnlyWhenTheyCountTheSame) {
  std::vector<ScriptAlignerWord> refined = heard_;
  // Moves the starts alone, so the reading that began at 2 s must now begin at 2.1 s.
  for (ScriptAlignerWord& w : refined) w.start = w.start + sec(0.1);
  source_.refined["med_a"] = pf::transcript_of(refined, sec(2));
  ScriptToolsTexts texts = script_tools::texts(project_, source_);
  EXPECT_EQ(texts.takes[0]->words, refined);
  EXPECT_EQ(texts.takes[0]->readings[0].start, sec(2.1));
  // The stored alignment still fits the recognised words, so it is kept.
  EXPECT_EQ(texts.takes[0]->alignment, *project_.production->takes[0].alignment);

  // Three refined words against four raw ones: the refined list is ignored and the raw words come
  // back.
  refined.pop_back();
  source_.refined["med_a"] = pf::transcript_of(refined, sec(2));
  texts = script_tools::texts(project_, source_);
  EXPECT_EQ(texts.takes[0]->words, heard_);
}

TEST_F(TakeTextsTest, TakesWithoutUsableWordsAreLeftOut) {
  // The transcript is still there but empty, so t1 is left out and t2 moves up to first place.
  source_.heard["med_a"].words.clear();
  const ScriptToolsTexts texts = script_tools::texts(project_, source_);
  ASSERT_EQ(texts.takes.size(), 2u);
  EXPECT_EQ(texts.takes[0]->take.id, "t2");
  EXPECT_TRUE(script_tools::texts(Project::create("Empty"), source_).takes.empty());
}

}  // namespace
}  // namespace corvelin
