/*
 * Tests the `script`, `takes` and `cues` read-outs by sending request bodies to an engine service
 * and comparing the replies with exact JSON or refusal text. One fixture project is built in code,
 * and a fake analysis source supplies the transcripts of two of its recordings, so every expected
 * time can be worked out from the clips and word times below. The tests cover the order in which
 * bad requests are refused, the mapping from take time to timeline time, the filters, and the
 * choice of the kept reading. Several also check that asking changes nothing in the project. The
 * last test sends the same requests through the HTTP host instead of the fixture's service.
 */
#include "api/ops/script/script_ops.h"

#include <limits>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/testing/production_fixture.h"
#include "api/transport/http_client.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using namespace test_timeline;
namespace pf = production_fixture;

using testing_support::json_at;

// Script "Intro" (chapters ch1 with two lines, ch2 with one, ch3 with none) read in takes t1 (rejected, on
// med_a, played from 0 s) and t2 (on med_c, played from 3 s); "Outro" in t3, whose media has no transcript;
// t4 belongs to no Script but has a cue mark.
class ScriptReadoutsTest : public EngineFixture {
 protected:
  // Returns a fresh project by value, so a test can alter its copy and reopen it without affecting
  // the others. Nearly every expected figure in this file follows from the numbers here; changing
  // a clip, word time or cue means recomputing them.
  static Project production_project() {
    // The second clip starts at 3 s and plays med_c for 5 s from its beginning, so a moment in t2
    // lands 3 s later on the timeline: take time 1 becomes 4. Take times past 5 s have no place
    // there. med_b gets no clip at all, which is why t3's timeline is empty.
    Project p =
        timeline({audio("a1", "Mic", RippleMode::cut, {media_clip("a1", 0, 3), media_clip("c1", 3, 5, "med_c")})});
    p.media[0].hasAudio = true;
    for (const char* id : {"med_b", "med_c"}) {
      p.media.push_back(
          MediaItem::with_id(id, std::string("/media/") + id + ".wav", MediaKind::audio, MediaRole::other));
      p.media.back().hasAudio = true;
    }
    // Words are numbered through the whole Script, not per line: Hello 0, there 1, friends 2,
    // Welcome 3, back 4, Good 5, bye 6. The cues' last argument and the alignments below use these
    // numbers.
    ProductionScript intro = pf::script("s1", "Intro", {{"Hello there friends", "Welcome back"}, {"Good bye"}, {}});
    // c1 stands before word 4, "back", which only t1 says, so it gets one placement. c3 stands
    // before word 0, which both takes say, so it gets two. c2 has no line, and its expected
    // placements are empty even though t2 says word 5. The second argument is a chapter index from
    // zero, so c2 is in ch2.
    intro.cues = {pf::cue("c1", 0, ProductionScriptCueKind::camera, "ch1.l2", 4),
                  pf::cue("c2", 1, ProductionScriptCueKind::pause, std::nullopt, 5),
                  pf::cue("c3", 0, ProductionScriptCueKind::action, "ch1.l1", 0)};
    const ProductionScript outro = pf::script("s2", "Outro", {{"The end"}});

    ProductionTake t1 = pf::take("t1", "s1", "med_a", 1);
    // Stored chapter numbers count from zero while the read-outs print IDs from one: 0 here is
    // reported as ch1, and t2's `retakeOf` of 2 as ch3.
    t1.chapter = 0;
    t1.status = ProductionTakeStatus::rejected;
    t1.alignment = pf::alignment(t1_words(), {0, 1, 2, 3, 4});
    t1.readings = {pf::reading("ch1.l1", 0, 2, 0, 1.5, 3), pf::reading("ch1.l2", 3, 4, 2, 3, 2)};
    ProductionTake t2 = pf::take("t2", "s1", "med_c", 2);
    t2.chapter = 0;
    t2.retakeOf = 2;
    // t2 skips the second line, so its fourth and fifth spoken words match Script words 5 and 6
    // instead of 3 and 4.
    t2.alignment = pf::alignment(t2_words(), {0, 1, 2, 5, 6});
    // The word bounds in a reading are positions among the take's own spoken words, so ch2.l1
    // spans 3 to 4 here although the Script numbers those words 5 and 6.
    t2.readings = {pf::reading("ch1.l1", 0, 2, 0, 1.5, 3), pf::reading("ch2.l1", 3, 4, 3, 4, 2)};
    // One mark per outcome: the retake mark shows up in the take's `retakeMarks`, the two cue
    // marks in the cues read-out, and the manual one in neither. Cue B at 50 s lies beyond the 5 s
    // the clip plays, so it must be listed without a timeline time.
    t2.marks = {ProductionTakeMark{sec(0.2), ProductionTakeMarkKind::retake, "Again", std::nullopt},
                ProductionTakeMark{sec(1), ProductionTakeMarkKind::cue, "Cue A", "look up"},
                ProductionTakeMark{sec(50), ProductionTakeMarkKind::cue, "Cue B", std::nullopt},
                ProductionTakeMark{sec(2), ProductionTakeMarkKind::manual, "Note", std::nullopt}};
    ProductionTake t4 = pf::take("t4", "s1", "med_a", 4);
    t4.script.reset();
    t4.marks = {ProductionTakeMark{sec(0.5), ProductionTakeMarkKind::cue, "Loose", std::nullopt}};
    p.production = Production{{intro, outro}, {t1, t2, pf::take("t3", "s2", "med_b", 3), t4}};
    return p;
  }
  // The pause between 1.5 and 2 s separates the two lines, and these times must agree with the
  // bounds of t1's readings above.
  static std::vector<ScriptAlignerWord> t1_words() {
    return pf::words(
        {{"Hello", 0, 0.5}, {"there", 0.5, 1}, {"friends", 1, 1.5}, {"Welcome", 2, 2.5}, {"back", 2.5, 3}});
  }
  static std::vector<ScriptAlignerWord> t2_words() {
    return pf::words({{"Hello", 0, 0.5}, {"there", 0.5, 1}, {"friends", 1, 1.5}, {"Good", 3, 3.5}, {"bye", 3.5, 4}});
  }

  void SetUp() override {
    EngineFixture::SetUp();
    // med_b is deliberately given no transcript, which is what puts it in the `missing` list of
    // the answers.
    source_ = std::make_shared<pf::ScriptAnalysisSource>();
    source_->heard["med_a"] = pf::transcript_of(t1_words());
    source_->heard["med_c"] = pf::transcript_of(t2_words());
    open(true, production_project());
    // The service that comes with the opened project is shut down and replaced by one that uses
    // the fake source. A test that calls `open` again and needs the transcripts has to repeat this
    // swap.
    service_->shutdown();
    service_ = EngineService::create(session_, true, source_);
  }

  // A refusal comes back as "code: message", which isn't JSON, so an unexpected one fails here
  // with its text shown. The empty value returned then lets the test go on to its other checks
  // instead of reading a result that isn't there.
  Json answer(ServiceOperation operation, std::string_view body) {
    const std::string text = reply(operation, body);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : Json();
  }

  std::shared_ptr<pf::ScriptAnalysisSource> source_;
};

TEST_F(ScriptReadoutsTest, RefusalsInOrderLeaveTheProjectAlone) {
  const Project before = project();
  const std::int64_t revision_before = revision();
  const std::string chapter_ch0 =
      "badRequest: `chapter` is a chapter ID like ch2 (or its number, 2); \"ch0\" isn't one.";
  struct Case {
    ServiceOperation operation;
    const char* body;
    std::string expected;  // the start of "code: message"
  };
  // The bodies with two faults fix the order of the checks. Types are decoded first, so a chapter
  // of `true` wins over the unknown Script. The Script or line is looked up next, so "Nope" wins
  // over "ch0". Then comes the form of the chapter ID, and last whether the Script has that
  // chapter. CH1.L1 is refused because line IDs are matched by case, unlike chapter IDs.
  const std::vector<Case> cases = {
      {ServiceOperation::script, R"({"script":3})", "badRequest: "},
      {ServiceOperation::script, R"({"script":"Nope","chapter":true})", "badRequest: "},
      {ServiceOperation::cues, R"({"chapter":1.5})", "badRequest: "},
      {ServiceOperation::script, R"({"chapter":123456789012345678901234567890})", "badRequest: "},
      {ServiceOperation::takes, R"({"lines":"ch1.l1"})", "badRequest: "},
      {ServiceOperation::takes, R"({"lines":[1]})", "badRequest: "},
      {ServiceOperation::script, R"({"script":"Nope","chapter":"ch0"})",
       "notFound: No Script Nope. The project has s1 (Intro), s2 (Outro)."},
      {ServiceOperation::script, R"({"chapter":0})",
       "badRequest: `chapter` is a chapter ID like ch2 (or its number, 2); \"0\" isn't one."},
      {ServiceOperation::cues, R"({"chapter":"ch0"})", chapter_ch0},
      {ServiceOperation::takes, R"({"lines":["CH1.L1"],"chapter":"ch0"})",
       "notFound: No line CH1.L1 in \"Intro\" or \"Outro\"."},
      {ServiceOperation::takes, R"({"lines":["ch1.l1"],"chapter":"ch0"})", chapter_ch0},
      {ServiceOperation::script, R"({"chapter":2})", "notFound: \"Outro\" has no chapter ch2; it has ch1 to ch1."},
      {ServiceOperation::script, R"({"script":"Intro","chapter":"ch4"})",
       "notFound: \"Intro\" has no chapter ch4; it has ch1 to ch3."},
  };
  for (const Case& c : cases) {
    const std::string got = reply(c.operation, c.body);
    // Only the start is compared, so the decoding cases fix the code and leave the rest of the
    // message free.
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << " -> " << got;
  }
  EXPECT_EQ(revision(), revision_before);
  EXPECT_EQ(project(), before);
}

TEST_F(ScriptReadoutsTest, WithoutAScriptEveryReadoutIsUnavailable) {
  const std::string refusal =
      "unavailable: This project has no Script: the Script, takes and Cues tools work on a Scrivala project read "
      "from the Devovoru (`nimbrello open <package>` makes its twin; a project from before P4A needs `nimbrello "
      "import --replace`).";
  // There are two ways to have no Script: no production at all, and a production that still has
  // takes but an empty Script list. Both must give the same refusal.
  Project without = production_project();
  without.production->scripts.clear();
  for (std::optional<Production> production : {std::optional<Production>(), without.production}) {
    Project p = production_project();
    p.production = production;
    open(true, p);
    // The body is wrong in both fields, so getting this refusal shows that the absence of a Script
    // is checked before the Script name and the chapter.
    for (ServiceOperation operation : {ServiceOperation::script, ServiceOperation::takes, ServiceOperation::cues})
      EXPECT_EQ(reply(operation, R"({"chapter":"ch0","script":"x"})"), refusal);
  }
}

TEST_F(ScriptReadoutsTest, ScriptOutlinesChaptersLinesAndWhereTheyPlay) {
  // With no Script named, those that have takes are outlined. The count of 3 lines is 2 + 1 + 0
  // over the chapters, and ch3 goes to `unread` instead of `chapters`.
  const Json all = answer(ServiceOperation::script, "{}");
  EXPECT_EQ(json_at(all, "missing"), R"(["med_b"])");
  EXPECT_EQ(json_at(all, "scripts.0.id"), R"("s1")");
  EXPECT_EQ(json_at(all, "scripts.0.lineCount"), "3");
  EXPECT_EQ(json_at(all, "scripts.0.takes"), R"(["t1","t2"])");
  EXPECT_EQ(json_at(all, "scripts.0.unread"), R"(["ch3"])");
  // Two readings are counted because t1's rejected take still counts. t2 read the line from 0 to
  // 1.5 s, and its clip starts at 3 s, so it plays from 3 to 4.5.
  EXPECT_EQ(
      json_at(all, "scripts.0.chapters.0.lines.0"),
      R"({"cues":["c3"],"id":"ch1.l1","plays":[{"complete":true,"end":1.5,"start":0,"take":"t1"},)"
      R"({"complete":true,"end":4.5,"start":3,"take":"t2"}],"readings":2,"text":"Hello there friends","words":3})");
  EXPECT_EQ(json_at(all, "scripts.0.chapters.0.lines.1.cues"), R"(["c1"])");
  EXPECT_EQ(json_at(all, "scripts.0.chapters.1.lines.0.plays"), R"([{"complete":true,"end":7,"start":6,"take":"t2"}])");
  EXPECT_EQ(json_at(all, "scripts.0.chapters.2"), "<none>");
  // "Outro" was recorded, but its only take has no transcript and no stored alignment.
  EXPECT_EQ(json_at(all, "scripts.1.chapters"), "[]");
  EXPECT_EQ(json_at(all, "scripts.1.unread"), R"(["ch1"])");

  // The chapter as a number, its digits or its ID; a filter lists even a chapter nobody read.
  const Json second = answer(ServiceOperation::script, R"({"script":"Intro","chapter":2})");
  EXPECT_EQ(json_at(second, "scripts.0.chapters.0.id"), R"("ch2")");
  EXPECT_EQ(json_at(second, "scripts.0.chapters.1"), "<none>");
  for (const char* body : {R"({"script":"Intro","chapter":"2"})", R"({"script":"s1","chapter":" CH2"})"})
    EXPECT_EQ(json_at(answer(ServiceOperation::script, body), "scripts"), json_at(second, "scripts")) << body;
  const Json third = answer(ServiceOperation::script, R"({"script":"Intro","chapter":"ch3"})");
  // `index` counts from zero while the ID and title count from one. A chapter asked for by filter
  // is listed under `chapters` even without lines, and so isn't repeated in `unread`.
  EXPECT_EQ(json_at(third, "scripts.0.chapters"), R"([{"id":"ch3","index":2,"lines":[],"title":"Chapter 3"}])");
  EXPECT_EQ(json_at(third, "scripts.0.unread"), "[]");
  const Json outro = answer(ServiceOperation::script, R"({"script":"Outro","chapter":1})");
  EXPECT_EQ(json_at(outro, "scripts.0.chapters.0.lines.0.readings"), "0");
}

TEST_F(ScriptReadoutsTest, PlaysCountOnlyWhatClipsPlayAndSpanACut) {
  struct Case {
    const char* name;
    std::vector<Clip> med_c_clips;  // how t2's recording is played
    std::string plays;              // of ch1.l1
  };
  // The first case shows that a reading no clip plays still counts in `readings` but has no entry
  // in `plays`. In the second, the first clip plays take time 0 to 1.2 at 3 to 4.2, and the next
  // resumes at 10, so the reading's end at 1.5 falls at 10 + 0.3 = 10.3. The line gets one
  // placement across the gap, still complete.
  const std::vector<Case> cases = {
      {"not played", {}, R"([{"complete":true,"end":1.5,"start":0,"take":"t1"}])"},
      // Cut after 1.2 s of the take; the rest plays from 10 s.
      {"split by a cut",
       {media_clip("c1", 3, 1.2, "med_c"), at_source(media_clip("c2", 10, 3.8, "med_c"), 1.2)},
       R"([{"complete":true,"end":1.5,"start":0,"take":"t1"},{"complete":true,"end":10.3,"start":3,"take":"t2"}])"},
  };
  for (const Case& c : cases) {
    Project p = production_project();
    std::vector<Clip>& clips = p.audioTracks[0].clips;
    // Keeps only the clip that plays t1, so t1's placement stays the same in both cases.
    clips.resize(1);
    clips.insert(clips.end(), c.med_c_clips.begin(), c.med_c_clips.end());
    open(true, p);
    service_->shutdown();
    service_ = EngineService::create(session_, true, source_);
    const std::string line = json_at(parse(reply(ServiceOperation::script, R"({"script":"Intro"})")).value(),
                                     "scripts.0.chapters.0.lines.0");
    const Json parsed = parse(line).value();
    EXPECT_EQ(json_at(parsed, "readings"), "2") << c.name;
    EXPECT_EQ(json_at(parsed, "plays"), c.plays) << c.name;
  }
}

TEST_F(ScriptReadoutsTest, ScriptWithoutTakesSelectsNothingUnlessNamed) {
  Project p = production_project();
  // The Scripts stay, so the request is answered with an empty list rather than refused as
  // unavailable.
  p.production->takes.clear();
  open(true, p);
  EXPECT_EQ(json_at(answer(ServiceOperation::script, "{}"), "scripts"), "[]");
  const Json named = answer(ServiceOperation::script, R"({"script":"Intro"})");
  EXPECT_EQ(json_at(named, "scripts.0.unread"), R"(["ch1","ch2","ch3"])");
  EXPECT_EQ(json_at(named, "scripts.0.takes"), "[]");
}

TEST_F(ScriptReadoutsTest, TakesListsTakesReadingsAndTheKeptOne) {
  // t4 is left out because it belongs to no Script. t3 is listed with no readings, as its
  // recording has no transcript.
  const Json all = answer(ServiceOperation::takes, "{}");
  EXPECT_EQ(
      json_at(all, "takes"),
      R"([{"chapter":"ch1","duration":60,"id":"t1","name":"Take 1","readings":2,"retakeMarks":[],"status":"rejected",)"
      R"("take":1,"timeline":[{"duration":3,"start":0}]},)"
      R"({"chapter":"ch1","duration":60,"id":"t2","name":"Take 2","readings":2,"retakeMarks":[0.2],)"
      R"("retakeOf":"ch3","status":"good","take":2,"timeline":[{"duration":5,"start":3}]},)"
      R"({"duration":60,"id":"t3","name":"Take 3","readings":0,"retakeMarks":[],"status":"good","take":3,"timeline":[]}])");
  EXPECT_EQ(json_at(all, "lines.0.line"), R"("ch1.l1")");
  // The rate is 3 words in 1.5 s, which is 2 a second or 120 a minute. `reading` counts from one,
  // whereas `keep` below is a position in `readings` counted from zero.
  EXPECT_EQ(json_at(all, "lines.0.readings.0"),
            R"({"added":0,"complete":true,"dropped":0,"end":1.5,"matched":3,"onTimeline":true,"reading":1,)"
            R"("repeated":0,"said":"Hello there friends","start":0,"status":"rejected","substituted":0,"take":"t1",)"
            R"("takeName":"Take 1","takeNumber":1,"timeline":[{"duration":1.5,"start":0}],"words":3,"wpm":120})");
  // t2's reading is cleaner (t1 was rejected) but plays after the next line's only reading: the order wins.
  EXPECT_EQ(json_at(all, "lines.0.keep"), "0");
  EXPECT_EQ(json_at(all, "lines.1.line"), R"("ch1.l2")");
  EXPECT_EQ(json_at(all, "lines.1.keep"), "<none>");
  EXPECT_EQ(json_at(all, "lines.2.line"), R"("ch2.l1")");
  // Outro's line was never read, so it is left out unless a request names it.
  EXPECT_EQ(json_at(all, "lines.3"), "<none>");
  EXPECT_EQ(json_at(all, "missing"), R"(["med_b"])");

  // Filters pick lines but not the choice; an empty list reports no line, a named one even when unread.
  const Json one = answer(ServiceOperation::takes, R"({"lines":["ch1.l1"],"script":"Intro"})");
  EXPECT_EQ(json_at(one, "lines.0.keep"), "0");
  EXPECT_EQ(json_at(one, "lines.1"), "<none>");
  EXPECT_EQ(json_at(answer(ServiceOperation::takes, R"({"lines":[]})"), "lines"), "[]");
  // Line IDs are unique only within a Script. With the filter on Outro, ch1.l1 means "The end",
  // and only Outro's take is listed.
  const Json unread = answer(ServiceOperation::takes, R"({"lines":["ch1.l1"],"script":"Outro"})");
  EXPECT_EQ(json_at(unread, "lines"), R"([{"line":"ch1.l1","readings":[],"script":"s2","text":"The end","words":2}])");
  EXPECT_EQ(json_at(unread, "takes.0.id"), R"("t3")");
  EXPECT_EQ(json_at(unread, "takes.1"), "<none>");
  // Outro has no ch2, but this read-out passes over it, while `script` refuses the same filter.
  const Json second = answer(ServiceOperation::takes, R"({"chapter":"ch2"})");
  EXPECT_EQ(json_at(second, "lines.0.line"), R"("ch2.l1")");
  EXPECT_EQ(json_at(second, "lines.1"), "<none>");
}

TEST_F(ScriptReadoutsTest, StoredChapterNumbersAtTheEdgesOfTheirRange) {
  Project p = production_project();
  // Printing the ID adds one, and one more than this value doesn't fit a signed 64-bit integer, so
  // the sum must not be done in that type. At the other end, -1 prints as ch0, an ID that requests
  // themselves may not use.
  p.production->takes[0].chapter = std::numeric_limits<std::int64_t>::max();
  p.production->takes[0].retakeOf = -1;
  open(true, p);
  const Json all = answer(ServiceOperation::takes, R"({"lines":[]})");
  EXPECT_EQ(json_at(all, "takes.0.chapter"), R"("ch9223372036854775808")");
  EXPECT_EQ(json_at(all, "takes.0.retakeOf"), R"("ch0")");
}

TEST_F(ScriptReadoutsTest, CuesWhereTheyFellAndTheCueMarks) {
  const Json all = answer(ServiceOperation::cues, "{}");
  // c1 falls at 2.5 s, where t1 starts "back". c3 falls at the start of both takes, which is 0 on
  // the timeline for t1 and 3 for t2.
  EXPECT_EQ(
      json_at(all, "cues"),
      R"([{"at":[{"take":"t1","takeTime":2.5,"time":2.5}],"beforeWord":4,"id":"c1","kind":"camera","line":"ch1.l2",)"
      R"("script":"s1","text":"cue 4"},)"
      R"({"at":[],"beforeWord":5,"id":"c2","kind":"pause","script":"s1","text":"cue 5"},)"
      R"({"at":[{"take":"t1","takeTime":0,"time":0},{"take":"t2","takeTime":0,"time":3}],"beforeWord":0,)"
      R"("id":"c3","kind":"action","line":"ch1.l1","script":"s1","text":"cue 0"}])");
  // t4 belongs to no Script, so its marks are listed too; a moment no clip plays has no timeline time.
  EXPECT_EQ(json_at(all, "marks"),
            R"([{"name":"Cue A","note":"look up","take":"t2","takeTime":1,"time":4},)"
            R"({"name":"Cue B","take":"t2","takeTime":50},{"name":"Loose","take":"t4","takeTime":0.5,"time":0.5}])");
  EXPECT_EQ(json_at(answer(ServiceOperation::cues, R"({"chapter":"ch2"})"), "cues.0.id"), R"("c2")");
  EXPECT_EQ(json_at(answer(ServiceOperation::cues, R"({"chapter":"ch2"})"), "cues.1"), "<none>");
  // The Script filter drops t2's marks but not those of a take without a Script, so t4 comes
  // first.
  EXPECT_EQ(json_at(answer(ServiceOperation::cues, R"({"script":"Outro"})"), "marks.0.take"), R"("t4")");
}

// Over the application's server: the three read-outs answer and a refused one leaves the revision alone.
TEST_F(ScriptReadoutsTest, OverTheApplicationsServer) {
  // The fixture's own hold on the project is released before the same file is opened again, this
  // time with the application as owner.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  auto started = EngineAPIHost::start(session_, 0, source_);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  auto host = std::move(*started);
  // The host is started with port 0, so the port and token the client needs are read from the
  // project's lock.
  const auto lock = read_lock(file_);
  ASSERT_TRUE(lock && lock->port && lock->token);
  http::EngineHTTPClient client(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
  const std::int64_t before = session_->coordinator()->revision();

  const auto script = client.post("script", R"({"script":"Intro"})", 10);
  ASSERT_TRUE(script.has_value()) << script.error().message;
  EXPECT_NE(script->find(R"("unread":["ch3"])"), std::string::npos) << *script;
  const auto takes = client.post("takes", R"({"lines":["ch1.l1"]})", 10);
  ASSERT_TRUE(takes.has_value()) << takes.error().message;
  EXPECT_NE(takes->find(R"("keep":0)"), std::string::npos) << *takes;
  const auto cues = client.post("cues", "{}", 10);
  ASSERT_TRUE(cues.has_value()) << cues.error().message;
  EXPECT_NE(cues->find(R"("name":"Cue A")"), std::string::npos) << *cues;
  const auto refused = client.post("script", R"({"chapter":0})", 10);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "badRequest");
  EXPECT_EQ(session_->coordinator()->revision(), before);
  host->stop(0.5);
}

}  // namespace
}  // namespace corvelin
