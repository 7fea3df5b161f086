/*
 * Checks the operations that find and cut parts of a recording (keepBestTakes, offScript and
 * cutOffScript) against one small project in which the time of each spoken word is known. SetUp
 * builds the project and gives the service an analysis source with transcripts for three of the
 * four voices. The tests then send JSON bodies and compare parts of the reply, the project's
 * revision and the clips on the timeline. The expected numbers follow from the word times and the
 * two clips, so moving one word shifts several of them. The last two tests call the shared
 * finishing step directly and go over HTTP.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/ops/script/cut_commands.h"
#include "api/ops/script/cut_off_script.h"
#include "api/ops/script/keep_best_takes.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/testing/production_fixture.h"
#include "api/transport/http_client.h"
#include "core/commands/edit_command.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using namespace test_timeline;
namespace pf = production_fixture;

using testing_support::json_at;

// Script "Intro": ch1.l1 "one two", ch1.l2 "three four", ch1.l3 "five six".
// t1 (voice med_v, 10 s, played from 0 s on "Mic") reads l1 and l2, chatters ("um"), reads l1 and l2 again, says
// "so like", reads l3 and says "bye". t2 (med_w, played from 10 s) says "hey" and reads l3 again. t3's media has
// no transcript; t4 (med_z, not played) reads no line at all.
class ScriptCutsTest : public EngineFixture {
 protected:
  // The alignment and the readings in script_project refer to these words by position, counted
  // from 0: "um" is 4, "so" and "like" are 9 and 10, "bye" is 13. The pauses show in the results
  // too: "like" ends at 6.1 s but "five" starts at 6.5 s, so a cut up to the next word is longer
  // than the words it removes.
  static std::vector<ScriptAlignerWord> t1_words() {
    return pf::words({{"one", 0, 0.5},
                      {"two", 0.5, 1},
                      {"three", 1, 1.5},
                      {"four", 1.5, 2},
                      {"um", 2.2, 2.5},
                      {"one", 3, 3.5},
                      {"two", 3.5, 4},
                      {"three", 4, 4.5},
                      {"four", 4.5, 5},
                      {"so", 5.5, 5.8},
                      {"like", 5.8, 6.1},
                      {"five", 6.5, 7},
                      {"six", 7, 7.5},
                      {"bye", 8, 8.5}});
  }
  // "hey" starts half a second into the take, so a cut from the take's start (0 to 1 s) can be
  // told from one that covers only the word (0.5 to 0.8 s).
  static std::vector<ScriptAlignerWord> t2_words() {
    return pf::words({{"hey", 0.5, 0.8}, {"five", 1, 1.5}, {"six", 1.5, 2}});
  }
  static std::vector<ScriptAlignerWord> t4_words() { return pf::words({{"hello", 0, 0.5}, {"world", 0.5, 1}}); }

  // The path is built from the ID, so the text of a warning can be foreseen: med_x gives
  // /media/med_x.wav.
  static MediaItem voice(const char* id) {
    MediaItem item = MediaItem::with_id(id, std::string("/media/") + id + ".wav", MediaKind::audio, MediaRole::other);
    item.hasAudio = true;
    return item;
  }

  static Project script_project() {
    // c1 plays t1 from 0 to 10 s and c2 plays t2 from 10 to 14 s. A time in t1 is therefore the
    // same on the timeline, and a time in t2 is 10 s later there. The whole lasts 14 s, from which
    // the tests subtract what was cut.
    Project p = timeline(
        {video("v1", "Screen", RippleMode::cut),
         audio("a1", "Mic", RippleMode::cut, {media_clip("c1", 0, 10, "med_v"), media_clip("c2", 10, 4, "med_w")})});
    for (const char* id : {"med_v", "med_w", "med_x", "med_z"}) p.media.push_back(voice(id));
    const ProductionScript intro = pf::script("s1", "Intro", {{"one two", "three four", "five six"}});

    ProductionTake t1 = pf::take("t1", "s1", "med_v", 1);
    t1.duration = sec(10);
    // One entry for each transcript word: the position of the Script word it matches, counted
    // through all the lines, or -1 for a word off the Script. "five", word 11 of the take, gets 4,
    // and the second pass over l1 and l2 repeats 0 to 3.
    t1.alignment = pf::alignment(t1_words(), {0, 1, 2, 3, -1, 0, 1, 2, 3, -1, -1, 4, 5, -1});
    // A reading names its line, its first and last transcript word (both included) and its start
    // and end in seconds, which must agree with t1_words: the one of l3 covers words 11 and 12,
    // from 6.5 to 7.5 s.
    t1.readings = {pf::reading("ch1.l1", 0, 1, 0, 1, 2), pf::reading("ch1.l2", 2, 3, 1, 2, 2),
                   pf::reading("ch1.l1", 5, 6, 3, 4, 2), pf::reading("ch1.l2", 7, 8, 4, 5, 2),
                   pf::reading("ch1.l3", 11, 12, 6.5, 7.5, 2)};
    ProductionTake t2 = pf::take("t2", "s1", "med_w", 2);
    t2.duration = sec(4);
    t2.alignment = pf::alignment(t2_words(), {-1, 4, 5});
    t2.readings = {pf::reading("ch1.l3", 1, 2, 1, 2, 2)};
    ProductionTake t4 = pf::take("t4", "s1", "med_z", 4);
    // Both words are off the Script and t4 is given no reading, which makes it a take without a
    // Script line rather than a take with one long stretch.
    t4.alignment = pf::alignment(t4_words(), {-1, -1});
    p.production = Production{{intro}, {t1, t2, pf::take("t3", "s1", "med_x", 3), t4}};
    return p;
  }

  void SetUp() override {
    EngineFixture::SetUp();
    source_ = std::make_shared<pf::ScriptAnalysisSource>();
    // These have to be filled in before start, which hands source_ to the service. med_x gets no
    // entry, hence the `missing` list and the warnings in the replies. med_z has one, so t4 is not
    // reported as missing although no clip plays it.
    source_->heard["med_v"] = pf::transcript_of(t1_words());
    source_->heard["med_w"] = pf::transcript_of(t2_words());
    source_->heard["med_z"] = pf::transcript_of(t4_words());
    start(script_project());
  }
  // Opens the given project and replaces the service that came with it by one on the same session
  // that asks source_ for transcripts. A test may call it again to go on with another project;
  // revisions read before that no longer apply.
  void start(const Project& project) {
    open(true, project);
    service_->shutdown();
    service_ = EngineService::create(session_, true, source_);
  }

  // A refusal comes back as "code: message" and not as JSON, so parsing fails and the test shows
  // that text. The empty value returned then lets the rest of the test run on.
  Json answer(ServiceOperation operation, std::string_view body) {
    const std::string text = reply(operation, body);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : Json();
  }
  std::string clips() { return spans(project().audioTracks[0]); }

  std::shared_ptr<pf::ScriptAnalysisSource> source_;
};

// The warning of keepBestTakes alone; cutOffScript words its own for the same media, because it
// cuts nothing there.
const std::string kMissing =
    "No transcript in the cache for /media/med_x.wav: its readings are from the import, and its cuts use the "
    "transcript's raw word times. `nimbrello wait transcript` first.";

TEST_F(ScriptCutsTest, KeepBestTakesPlansMergedCutsAndAppliesThemOnlyWhenAsked) {
  // Read before the dry run, to show further down that planning changed neither the revision nor
  // the clips.
  const std::int64_t before = revision();
  const std::string clips_before = clips();
  const Json plan = answer(ServiceOperation::keepBestTakes, "{}");
  EXPECT_EQ(json_at(plan, "rule"), R"("best")");
  EXPECT_EQ(json_at(plan, "revision"), std::to_string(before));
  // The first readings of l1 and l2 lie back to back: one stretch for both, with the chatter after them. The
  // first reading of l3 is t1's last: its stretch runs to the take's end.
  EXPECT_EQ(
      json_at(plan, "cuts"),
      R"([{"also":"um","cuts":[{"duration":3,"start":0}],"end":3,"lines":["ch1.l1","ch1.l2"],"start":0,"take":"t1"},)"
      R"({"also":"bye","cuts":[{"duration":3.5,"start":6.5}],"end":10,"lines":["ch1.l3"],"start":6.5,"take":"t1"}])");
  EXPECT_EQ(json_at(plan, "lines.0.line"), R"("ch1.l1")");
  EXPECT_EQ(json_at(plan, "lines.0.text"), R"("one two")");
  // The second reading of l1, at 3 s, stays and the one at 0 s goes. For l3 the reading in t2 is
  // kept over the one in t1, so the choice runs across takes.
  EXPECT_EQ(json_at(plan, "lines.0.kept.start"), "3");
  EXPECT_EQ(json_at(plan, "lines.0.cut.0.start"), "0");
  EXPECT_NE(json_at(plan, "lines.0.why"), "<none>");
  EXPECT_EQ(json_at(plan, "lines.2.kept.take"), R"("t2")");
  EXPECT_EQ(json_at(plan, "lines.3"), "<none>");
  // The stretches of 3 s and 3.5 s make 6.5 s, and 14 s less 6.5 s leaves 7.5 s. The apply below
  // has to arrive at the same length.
  EXPECT_EQ(json_at(plan, "removed"), "6.5");
  EXPECT_EQ(json_at(plan, "durationBefore"), "14");
  EXPECT_EQ(json_at(plan, "durationAfter"), "7.5");
  // Both ranges travel in one command and are given in times of the uncut timeline: the second
  // still starts at 6.5 s, not at the 3.5 s where it would lie once the first is gone.
  EXPECT_EQ(json_at(plan, "commands"),
            R"([{"cutRanges":{"ranges":[{"duration":3,"start":0},{"duration":3.5,"start":6.5}]}}])");
  EXPECT_EQ(json_at(plan, "applied"), "<none>");
  EXPECT_EQ(json_at(plan, "missing"), R"(["med_x"])");
  EXPECT_EQ(json_at(plan, "warnings"), "[\"" + kMissing + "\"]");
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(clips(), clips_before);

  const Json applied = answer(ServiceOperation::keepBestTakes, R"({"apply":true})");
  EXPECT_EQ(json_at(applied, "applied.label"), "\"Keep the best take of 3 lines (best)\"");
  EXPECT_EQ(json_at(applied, "applied.author"), R"("agent:bot")");
  EXPECT_EQ(json_at(applied, "durationAfter"), "7.5");
  // Two ranges but one edit, so the revision goes up by one only.
  EXPECT_EQ(revision(), before + 1);
  EXPECT_EQ(project().duration(), sec(7.5));

  // Nothing left to choose between: no command and nothing tried.
  const Json again = answer(ServiceOperation::keepBestTakes, R"({"apply":true})");
  EXPECT_EQ(json_at(again, "commands"), "[]");
  EXPECT_EQ(json_at(again, "durationAfter"), json_at(again, "durationBefore"));
  EXPECT_EQ(json_at(again, "applied"), "<none>");
  EXPECT_EQ(revision(), before + 1);
}

TEST_F(ScriptCutsTest, KeepBestTakesForChosenLinesAndItsLabel) {
  // An empty list is not the same as no list: it chooses no line at all, while a body without
  // `lines` covers the whole Script.
  EXPECT_EQ(json_at(answer(ServiceOperation::keepBestTakes, R"({"lines":[]})"), "commands"), "[]");
  // The Script is picked by its name here instead of its ID. The label has "line" in the singular
  // and names the rule, and the author gets the "agent:" prefix even when the body says "user".
  const Json one = answer(ServiceOperation::keepBestTakes,
                          R"({"lines":["ch1.l1"],"script":"Intro","rule":"last","apply":true,"author":"user"})");
  EXPECT_EQ(json_at(one, "rule"), R"("last")");
  EXPECT_EQ(json_at(one, "applied.label"), "\"Keep the best take of 1 line (last)\"");
  EXPECT_EQ(json_at(one, "applied.author"), R"("agent:user")");
  // Alone, l1's first reading goes up to the next reading (l2's first) and nothing is said in between.
  EXPECT_EQ(json_at(one, "cuts"),
            R"([{"cuts":[{"duration":1,"start":0}],"end":1,"lines":["ch1.l1"],"start":0,"take":"t1"}])");
  // l2 and l3 still have two readings each on the timeline after the first cut, so this call has
  // something to apply. With nothing to cut there would be no `applied` to read the label from.
  const Json labelled = answer(ServiceOperation::keepBestTakes, R"({"label":"Tidy","apply":true})");
  EXPECT_EQ(json_at(labelled, "applied.label"), R"("Tidy")");
}

TEST_F(ScriptCutsTest, RefusalsInOrderLeaveTheProjectAlone) {
  const std::string no_script =
      "unavailable: This project has no Script: the Script, takes and Cues tools work on a Scrivala project read "
      "from the Devovoru (`nimbrello open <package>` makes its twin; a project from before P4A needs `nimbrello "
      "import --replace`).";
  // Ahead of the project's revision, so the check has to refuse more than revisions that are too
  // old.
  const std::int64_t stale = revision() + 5;
  struct Case {
    ServiceOperation operation;
    std::string body;
    std::string expected;  // the start of "code: message"
  };
  // Bodies with two things in them fix the order of the checks. An unknown `rule` is reported
  // although the body also carries an expectedRevision, while a stale revision is reported before
  // a negative maxDeviation. Moving a check inside an operation changes these replies.
  const std::vector<Case> cases = {
      {ServiceOperation::keepBestTakes, R"({"rule":"worst","expectedRevision":99})",
       "badRequest: `rule` is one of best, fluent, last, not \"worst\"."},
      {ServiceOperation::keepBestTakes, R"({"lines":"ch1.l1"})", "badRequest: "},
      {ServiceOperation::keepBestTakes, R"({"expectedRevision":)" + std::to_string(stale) + "}", "staleRevision: "},
      {ServiceOperation::keepBestTakes, R"({"script":"Nope"})",
       "notFound: No Script Nope. The project has s1 (Intro)."},
      {ServiceOperation::keepBestTakes, R"({"lines":["ch9.l1"]})", "notFound: No line ch9.l1 in \"Intro\""},
      {ServiceOperation::cutOffScript, R"({"maxDeviation":-1,"expectedRevision":)" + std::to_string(stale) + "}",
       "staleRevision: "},
      {ServiceOperation::cutOffScript, R"({"maxDeviation":-1})",
       "badRequest: `maxDeviation` is a number of words, 0 or more."},
      {ServiceOperation::cutOffScript, R"({"protect":[1,"soon"]})", "badRequest: "},
      {ServiceOperation::cutOffScript, R"({"from":"later"})", "badRequest: "},
      {ServiceOperation::offScript, R"({"min":0})", "badRequest: `min` is a number of words, 1 or more."},
      {ServiceOperation::offScript, R"({"min":-1})", "badRequest: `min` is a number of words, 1 or more."},
      {ServiceOperation::offScript, R"({"min":1.5})", "badRequest: "},
  };
  const Project before = project();
  const std::int64_t revision_before = revision();
  for (const Case& c : cases) {
    const std::string got = reply(c.operation, c.body);
    // Only the start is compared, so a case that stops after the code accepts whatever message
    // follows it. A reply shorter than the expected text still fails, since substr then returns
    // all of it.
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << " -> " << got;
  }
  // A bad entry of `protect` is named by its position from 0, so "soon", the second, shows up as
  // [1].
  EXPECT_NE(reply(ServiceOperation::cutOffScript, R"({"protect":[1,"soon"]})").find("[1]"), std::string::npos);
  EXPECT_EQ(revision(), revision_before);
  EXPECT_EQ(project(), before);

  // Without a Script every tool is unavailable; the Script check comes before the tolerances.
  Project without = script_project();
  // The production and its takes stay in place; an empty list of Scripts is enough to count as
  // having none.
  without.production->scripts.clear();
  start(without);
  const std::int64_t unchanged = revision();
  for (const auto& [operation, body] : {std::pair{ServiceOperation::keepBestTakes, R"({"rule":"fluent"})"},
                                        std::pair{ServiceOperation::offScript, R"({"min":0})"},
                                        std::pair{ServiceOperation::cutOffScript, R"({"maxDeviation":-1})"}}) {
    EXPECT_EQ(reply(operation, body), no_script) << body;
  }
  EXPECT_EQ(revision(), unchanged);
}

TEST_F(ScriptCutsTest, OffScriptListsWhatWasSaidOffTheScriptWhereItPlays) {
  // `after` and `before` name the lines read on either side of a stretch, so "bye", at the end of
  // t1, has no `before` and "hey", at the start of t2, has no `after`. `start` and `end` are take
  // time, `timeline` is where it plays: "hey" is at 0.5 s in t2 and at 10.5 s on the timeline.
  const Json all = answer(ServiceOperation::offScript, "{}");
  EXPECT_EQ(
      json_at(all, "stretches"),
      R"([{"after":"ch1.l2","before":"ch1.l1","end":2.5,"start":2.2,"take":"t1","text":"um",)"
      R"("timeline":[{"duration":0.3,"start":2.2}],"words":1},)"
      R"({"after":"ch1.l2","before":"ch1.l3","end":6.1,"start":5.5,"take":"t1","text":"so like",)"
      R"("timeline":[{"duration":0.6,"start":5.5}],"words":2},)"
      R"({"after":"ch1.l3","end":8.5,"start":8,"take":"t1","text":"bye","timeline":[{"duration":0.5,"start":8}],"words":1},)"
      R"({"before":"ch1.l3","end":0.8,"start":0.5,"take":"t2","text":"hey","timeline":[{"duration":0.3,"start":10.5}],"words":1}])");
  EXPECT_EQ(json_at(all, "unscripted"), R"(["t4"])");
  EXPECT_EQ(json_at(all, "missing"), R"(["med_x"])");

  // Stretches are listed from `min` words, and when their ranges reach into the window.
  const double just_before = 292'799.0 / 48'000.0;  // 6.1 s less one step of the time grid
  struct Case {
    std::string body;
    std::string texts;
  };
  // Touching the window's edge is not enough. "so like" plays from 5.5 to 6.1 s, so a `from` of
  // 6.1 and a `to` of 5.5 both leave it out, and one step before 6.1 brings it back. Lying partly
  // inside is enough: 2.3 s falls within "um" (2.2 to 2.5 s), which is listed.
  const std::vector<Case> cases = {
      {R"({"min":2})", R"(["so like"])"},
      {R"({"min":3})", "[]"},
      {R"({"from":6.1})", R"(["bye","hey"])"},
      {R"({"from":)" + std::to_string(just_before) + "}", R"(["so like","bye","hey"])"},
      {R"({"to":5.5})", R"(["um"])"},
      {R"({"from":"00:02.300","to":"00:05.600"})", R"(["um","so like"])"},
  };
  for (const Case& c : cases) {
    const Json got = answer(ServiceOperation::offScript, c.body);
    // The texts are joined in the order of the reply, so a case checks the order as well as the
    // choice.
    std::string texts;
    if (const Array* stretches = got.as_object()->find("stretches")->as_array())
      for (const Json& s : *stretches) texts += (texts.empty() ? "" : ",") + to_compact(*s.as_object()->find("text"));
    EXPECT_EQ("[" + texts + "]", c.texts) << c.body;
  }
}

TEST_F(ScriptCutsTest, OffScriptCountsStretchesPlayedForAtLeastHalfAndPlacesAZeroLengthOne) {
  struct Case {
    double c1_length;  // how much of t1 the timeline plays
    bool listed;       // whether "so like" (5.5 s to 6.1 s) is listed
  };
  // "so like" lasts 0.6 s. A clip that ends at 5.8 s plays 0.3 s of it, exactly half, and the
  // stretch is listed; one that ends at 5.79 s plays 0.29 s and it is not.
  for (const Case& c : {Case{5.8, true}, Case{5.79, false}}) {
    Project p = script_project();
    p.audioTracks[0].clips[0].duration = sec(c.c1_length);
    start(p);
    const std::string stretches = json_at(answer(ServiceOperation::offScript, R"({"min":2})"), "stretches");
    EXPECT_EQ(stretches.find("so like") != std::string::npos, c.listed) << c.c1_length << ": " << stretches;
  }

  // "bye" ends before it starts: it lasts nothing and is placed as if it lasted a millisecond.
  std::vector<ScriptAlignerWord> words = t1_words();
  words.back().end = sec(7.9);
  // The transcript and the alignment are both made again from the changed words, so that they
  // agree, and both before start.
  source_->heard["med_v"] = pf::transcript_of(words);
  Project p = script_project();
  p.production->takes[0].alignment = pf::alignment(words, {0, 1, 2, 3, -1, 0, 1, 2, 3, -1, -1, 4, 5, -1});
  start(p);
  // The reported end is 8, the word's start, and not the 7.9 s stored for it. Third in the list,
  // after "um" and "so like".
  EXPECT_EQ(
      json_at(answer(ServiceOperation::offScript, R"({"to":9})"), "stretches.2"),
      R"({"after":"ch1.l3","end":8,"start":8,"take":"t1","text":"bye","timeline":[{"duration":0.001,"start":8}],"words":1})");
}

TEST_F(ScriptCutsTest, CutOffScriptCutsLongStretchesUnlessProtected) {
  const std::string unscripted =
      "Left t4 alone: it reads no Script line (a demo or a chat), so none of it is off a Script.";
  const std::string missing =
      "No transcript in the cache for /media/med_x.wav, so nothing there is cut. `nimbrello wait transcript` first.";
  struct Case {
    std::string body;
    std::vector<std::string> cut;  // texts of the stretches cut
    std::string ranges;            // of the command, or "" for none
  };
  // A stretch goes only when it has more words than maxDeviation: 2 spares the two words of "so
  // like", 1 does not. The empty body cuts nothing either, so the default is no lower than 2. The
  // ranges reach past the words: "um" ends at 2.5 s, but its range runs from 2.2 s to 3 s, where
  // the next word starts.
  const std::vector<Case> cases = {
      {"{}", {}, ""},
      {R"({"maxDeviation":2})", {}, ""},
      // "so like" runs to the next word; "bye", t1's last word, to the end of what plays of the take; "hey", t2's
      // first, from the take's start.
      {R"({"maxDeviation":1})", {"so like"}, R"([{"duration":1,"start":5.5}])"},
      // "bye" and "hey" are cut apart but their ranges touch: one range.
      {R"({"maxDeviation":0})",
       {"um", "so like", "bye", "hey"},
       R"([{"duration":0.8,"start":2.2},{"duration":1,"start":5.5},{"duration":3,"start":8}])"},
      // A protected time at the end of a range keeps the stretch; just after it does not.
      {R"({"maxDeviation":0,"protect":[6.1,"00:02.200"]})", {"bye", "hey"}, R"([{"duration":3,"start":8}])"},
      {R"({"maxDeviation":0,"protect":[6.2],"from":5,"to":9})",
       {"so like", "bye"},
       R"([{"duration":1,"start":5.5},{"duration":2,"start":8}])"},
  };
  const std::int64_t before = revision();
  // In the last cases `protect` goes by when the words are heard: 2.2 s, where "um" starts, keeps
  // it, while 6.2 s comes after "like" has ended at 6.1 s and keeps nothing, though the cut runs
  // to 6.5 s. The window only chooses stretches and doesn't trim them: with `to` at 9, the cut of
  // "bye" still runs to 10 s.
  for (const Case& c : cases) {
    const Json got = answer(ServiceOperation::cutOffScript, c.body);
    std::vector<std::string> cut;
    if (const Array* cuts = got.as_object()->find("cuts")->as_array())
      for (const Json& entry : *cuts)
        cut.push_back(*entry.as_object()->find("stretch")->as_object()->find("text")->as_string());
    EXPECT_EQ(cut, c.cut) << c.body;
    const std::string command = json_at(got, "commands.0.cutRanges.ranges");
    EXPECT_EQ(command, c.ranges.empty() ? "<none>" : c.ranges) << c.body;
    if (c.ranges.empty()) {
      EXPECT_EQ(json_at(got, "durationAfter"), json_at(got, "durationBefore")) << c.body;
    }
    // Both warnings come with each of these bodies, even those that cut nothing, and in this
    // order.
    EXPECT_EQ(json_at(got, "warnings"), "[\"" + missing + "\",\"" + unscripted + "\"]") << c.body;
    EXPECT_EQ(json_at(got, "applied"), "<none>") << c.body;
  }
  EXPECT_EQ(revision(), before);

  const Json applied = answer(ServiceOperation::cutOffScript, R"({"maxDeviation":0,"apply":true})");
  EXPECT_EQ(json_at(applied, "applied.label"), "\"Cut 4 off-Script stretches (over 0 words)\"");
  // The ranges of 0.8 s, 1 s and 3 s add up to 4.8 s. There are three of them for four stretches,
  // and the label counts the stretches.
  EXPECT_EQ(json_at(applied, "removed"), "4.8");
  EXPECT_EQ(project().duration(), sec(14 - 4.8));
  EXPECT_EQ(revision(), before + 1);
  const Json one = answer(ServiceOperation::cutOffScript, R"({"maxDeviation":1,"apply":true})");
  EXPECT_EQ(json_at(one, "applied"), "<none>");  // nothing off the Script plays any more
}

TEST_F(ScriptCutsTest, CutOffScriptLabelCountsAndTheTakesLeftAlone) {
  Project p = script_project();
  // takes[3] is t4, so t5 is a second take without a reading, over the same media. The warning
  // then lists both IDs and turns to the plural.
  p.production->takes.push_back(p.production->takes[3]);
  p.production->takes.back().id = "t5";
  start(p);
  // One stretch and a limit of one word, so both nouns in the label are singular.
  const Json one = answer(ServiceOperation::cutOffScript, R"({"maxDeviation":1,"apply":true})");
  EXPECT_EQ(json_at(one, "applied.label"), "\"Cut 1 off-Script stretch (over 1 word)\"");
  EXPECT_NE(json_at(one, "warnings").find("Left t4, t5 alone: they read no Script line"), std::string::npos);
}

// The step both cutting operations end with, called on a plan of its own.
TEST_F(ScriptCutsTest, FinishingLocksDryRunsAndStaleRevisions) {
  // Builds a new list for each call. The first second of the timeline is played by c1 in the
  // projects below, so the edit itself has no ground to refuse it.
  const auto cut_first_second = [] { return std::vector<EditCommand>{CutRangesArgs{{span(0, 1)}, std::nullopt}}; };
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, RippleMode>> locked;  // track ID and its ripple mode
    bool apply;
    std::string outcome;  // "" for success, else "code: message"
    std::vector<std::string> warnings;
  };
  // Video tracks are named before audio ones, whatever order a case locks them in.
  const std::string both =
      "Track \"Screen\", \"Mic\" is locked, so cutting would put the take out of sync. Unlock it first.";
  // The same lock is a warning in a dry run and an error in an apply, so a plan can still be read
  // while a track is locked.
  const std::vector<Case> cases = {
      {"one locked track only warns a dry run",
       {{"v1", RippleMode::cut}},
       false,
       "",
       {"Track \"Screen\" is locked, so cutting would put the take out of sync. Unlock it first."}},
      {"two locked tracks refuse the apply, video first",
       {{"a1", RippleMode::cut}, {"v1", RippleMode::cut}},
       true,
       "locked: " + both,
       {}},
      {"a locked track that doesn't ripple is no matter", {{"v1", RippleMode::off}}, true, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project p = script_project();
    for (const auto& [id, mode] : c.locked) {
      // The cases use two IDs only, so whatever is not "v1" stands for the first audio track.
      Track* track = id == "v1" ? &p.videoTracks[0] : &p.audioTracks[0];
      track->locked = true;
      track->rippleMode = mode;
    }
    start(p);
    const std::int64_t before = revision();
    // finish_commands is handed three members of this result and fills them in, which is why they
    // are read back from it below. The "earlier" warning shows that new warnings go after those
    // already there.
    KeepBestTakesResult result;
    result.warnings = {"earlier"};
    const auto finished = script_cuts::finish_commands(*service_, cut_first_second(), "Cut", std::nullopt, before,
                                                       c.apply, p, CallContext::create("bot"),
                                                       {result.durationAfter, result.warnings, result.applied});
    if (!c.outcome.empty()) {
      ASSERT_FALSE(finished);
      EXPECT_EQ(finished.error().code + ": " + finished.error().message, c.outcome);
      EXPECT_EQ(revision(), before);
      continue;
    }
    ASSERT_TRUE(finished) << finished.error().message;
    std::vector<std::string> warnings = {"earlier"};
    warnings.insert(warnings.end(), c.warnings.begin(), c.warnings.end());
    EXPECT_EQ(result.warnings, warnings);
    // 14 s less the one second cut. It holds for the dry run as well, which works out the edit
    // without keeping it.
    EXPECT_EQ(result.durationAfter, sec(13));
    EXPECT_EQ(result.applied.has_value(), c.apply);
    EXPECT_EQ(revision(), before + (c.apply ? 1 : 0));
    if (c.apply) {
      EXPECT_EQ(result.applied->label, "Cut");
    }
  }

  // A dry run still goes through the edit, which refuses what it can't do; a project that moved on since the
  // snapshot refuses even a dry run.
  start(script_project());
  const std::int64_t before = revision();
  KeepBestTakesResult result;
  // span takes a start and a length, so this asks for a cut from -1 s to 1 s, which begins before
  // the timeline does.
  const auto refused = script_cuts::finish_commands(*service_, {CutRangesArgs{{span(-1, 2)}, std::nullopt}}, "Cut",
                                                    std::nullopt, before, false, project(), CallContext::create("bot"),
                                                    {result.durationAfter, result.warnings, result.applied});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid");
  // Moves the project on by one revision, which leaves `before` out of date for the calls that
  // follow.
  ASSERT_TRUE(call(ServiceOperation::apply, R"({"commands":[{"cutRanges":{"ranges":[{"start":12,"duration":1}]}}]})"));
  for (const bool apply : {false, true}) {
    const auto stale = script_cuts::finish_commands(*service_, cut_first_second(), "Cut", std::nullopt, before, apply,
                                                    project(), CallContext::create("bot"),
                                                    {result.durationAfter, result.warnings, result.applied});
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().code, "staleRevision") << apply;
  }
  // The one step is the cut sent through apply above; the stale calls added none.
  EXPECT_EQ(revision(), before + 1);
}

// Over the application's server: a dry run, the cut, and its undo.
TEST_F(ScriptCutsTest, KeepBestTakesOverTheApplicationsServer) {
  // The fixture's session is closed first, so that the same file can be opened with the
  // application as its owner; session_ then holds the new session.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  auto started = EngineAPIHost::start(session_, 0, source_);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  auto host = std::move(*started);
  // The host was started with port 0, so the client takes the port to connect to, and the token to
  // present, from the lock.
  const auto lock = read_lock(file_);
  ASSERT_TRUE(lock && lock->port && lock->token);
  http::EngineHTTPClient client(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
  const std::int64_t before = session_->coordinator()->revision();
  const std::string clips_before = spans(session_->coordinator()->snapshot().project->audioTracks[0]);

  const auto plan = client.post("keepBestTakes", "{}", 10);
  ASSERT_TRUE(plan.has_value()) << plan.error().message;
  // The reply is plain text here, so the length is looked for as compact JSON writes it, without
  // spaces.
  EXPECT_NE(plan->find(R"("durationAfter":7.5)"), std::string::npos) << *plan;
  EXPECT_EQ(session_->coordinator()->revision(), before);
  const auto cut = client.post("keepBestTakes", R"({"apply":true})", 10);
  ASSERT_TRUE(cut.has_value()) << cut.error().message;
  EXPECT_EQ(session_->coordinator()->revision(), before + 1);
  EXPECT_NE(spans(session_->coordinator()->snapshot().project->audioTracks[0]), clips_before);
  // A single undo brings back both ranges, because they were cut in a single edit.
  const auto undone = client.post("undo", "{}", 10);
  ASSERT_TRUE(undone.has_value()) << undone.error().message;
  EXPECT_EQ(spans(session_->coordinator()->snapshot().project->audioTracks[0]), clips_before);
  host->stop(0.5);
}

}  // namespace
}  // namespace corvelin
