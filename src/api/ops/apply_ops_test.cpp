/*
 * Exercises applying edits through the engine's service, mostly by sending JSON bodies to its
 * apply operation and decoding the replies. Small helpers build the bodies and read the results,
 * and a shared fixture holds the service, its project file and the edit record on disk. Tests
 * compare the reply with what the step left behind in the project, its revision, the record or the
 * journal. The closing test takes one project through a chain of steps and checks history, review
 * log, event and undo labels after each. Expected revisions count up from 1, so they depend on the
 * order of calls.
 */
#include "api/ops/apply_ops.h"

#include <sys/stat.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/ops/headless_history.h"
#include "api/session/project_session.h"
#include "api/testing/engine_fixture.h"
#include "core/files/read_whole_file.h"
#include "core/history/history_recorder.h"
#include "core/json/parse.h"
#include "core/review/review_recorder.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// A refusal comes back as plain text such as "badRequest: ...", which fails the parse here and is
// printed with the failure. The expectations do not stop the test: it goes on with a default
// result, whose revision is 0, so later comparisons may fail as a consequence.
ApplyResult result_of(const std::string& reply) {
  auto parsed = parse(reply);
  EXPECT_TRUE(parsed.has_value()) << reply;
  if (!parsed) return {};
  auto read = JsonCodec<ApplyResult>::read(*parsed);
  EXPECT_TRUE(read.has_value()) << reply;
  return read ? *read : ApplyResult{};
}

// Used when a test does not care which edit it makes: it succeeds on the starting project, creates
// exactly one id and leaves the clips alone.
constexpr std::string_view add_track = R"({"addTrack":{"kind":"audio"}})";

// `extra` is spliced in behind the closing bracket of the command list, so it must be empty or
// begin with its own comma. With `,"dryRun":true` and the default command the body becomes
// {"commands":[{"addTrack":{"kind":"audio"}}],"dryRun":true}. Several commands are passed as one
// string with commas between them.
std::string batch(std::string_view extra, std::string_view commands = add_track) {
  return "{\"commands\":[" + std::string(commands) + "]" + std::string(extra) + "}";
}

class ApplyOpsTest : public EngineFixture {
 protected:
  // Made anew on each call from the path the present service gives, so it can also be used after a
  // test has reopened the service.
  HeadlessHistory record() { return HeadlessHistory(service_->edit_record_path()); }
  // A "Found new media" step as the system makes it.
  void find_media() {
    // Goes straight to the coordinator, because the apply operation would rewrite the author, as
    // it turns "user" into "agent:user". The background label and the author together give the
    // step the form the system's own media steps have.
    auto batch = EditBatch::create(
        std::string(ProjectCoordinator::background_label),
        {AddMediaArgs{MediaItem::with_id("med_n", "/media/n.mov", MediaKind::video, MediaRole::camera)}});
    batch.author = "system";
    // A failed assertion leaves only this helper, not the test that called it, so the caller has
    // to check the revision itself before relying on the step.
    ASSERT_TRUE(service_->coordinator()->apply(batch).has_value());
  }
};

// Two steps in a row: the first names an author but no label, the second a label but no author, so
// both defaults are covered.
TEST_F(ApplyOpsTest, AppliesAndReportsTheStep) {
  const ApplyResult result = result_of(reply(ServiceOperation::apply, batch(R"(,"author":"user")")));
  EXPECT_EQ(result.revision, 2);
  EXPECT_EQ(result.label, "Add audio track");
  // An agent cannot speak as the person.
  EXPECT_EQ(result.author, "agent:user");
  // The new track is reported through its id alone; the difference below lists clips and therefore
  // stays empty.
  ASSERT_EQ(result.createdIDs.size(), 1u);
  EXPECT_FALSE(result.dryRun || result.repeated);
  EXPECT_EQ(result.diff, ClipDiff{});
  EXPECT_EQ(result.duration, sec(6));
  EXPECT_EQ(revision(), 2);
  // A headless service records the step for a later session's undo.
  EXPECT_EQ(record().undo_entries(2).size(), 1u);

  // Naming no author, this request gets the caller's default, "agent:bot". Removing "b" shortens
  // the timeline from 6 to 4 seconds, which shows that the duration is taken after the step.
  const ApplyResult removed =
      result_of(reply(ServiceOperation::apply, batch(R"(,"label":"Drop")", R"({"removeClips":{"clipIDs":["b"]}})")));
  EXPECT_EQ(removed.label, "Drop");
  EXPECT_EQ(removed.author, "agent:bot");
  EXPECT_EQ(removed.diff.removed, (std::vector<std::string>{"b"}));
  EXPECT_EQ(removed.duration, sec(4));
}

// Sends batches that fail at decoding and batches that fail at validation, then checks once at the
// end that none of them changed the project, raised the revision or left a record that loads.
TEST_F(ApplyOpsTest, RefusesBadBatchesAndLeavesEverythingAsItWas) {
  const Project before = project();
  EXPECT_EQ(reply(ServiceOperation::apply, R"({"commands":[]})"), "badRequest: The batch has no commands.");
  EXPECT_EQ(reply(ServiceOperation::apply, R"({"commands":[],"dryRun":true})"),
            "badRequest: The batch has no commands.");
  // Only the beginning of the message is compared, so the index and the decoder's wording behind
  // it are not fixed by this test.
  const std::string undecodable = reply(ServiceOperation::apply, R"({"commands":[{"addTrack":{}},{"nope":{}}]})");
  EXPECT_EQ(undecodable.rfind("badRequest: commands[", 0), 0u) << undecodable;

  // The failing removal stands between two valid commands. The first addTrack can succeed before
  // the second command fails, so the unchanged project at the end proves that a batch is applied
  // as a whole or not at all.
  const std::string three = batch(
      R"(,"dryRun":DRY)", std::string(add_track) + R"(,{"removeClips":{"clipIDs":["zz"]}},)" + std::string(add_track));
  for (const std::string dry : {"true", "false"}) {
    // DRY is replaced by a bare true or false, so a dry run and a real apply of the same batch
    // must give the same refusal, counted from one: "command 2 of 3".
    std::string body = three;
    body.replace(body.find("DRY"), 3, dry);
    const std::string refused = reply(ServiceOperation::apply, body);
    EXPECT_EQ(refused.rfind("invalid: Invalid edit: command 2 of 3: ", 0), 0u) << refused;
  }
  // With a single command there is no position worth naming, so the message must leave out the
  // "command N of M" part.
  const std::string one =
      reply(ServiceOperation::apply, batch(R"(,"dryRun":true)", R"({"removeClips":{"clipIDs":["zz"]}})"));
  EXPECT_EQ(one.find("command"), std::string::npos) << one;
  EXPECT_EQ(project(), before);
  EXPECT_EQ(revision(), 1);
  EXPECT_FALSE(record().load().has_value());
}

TEST_F(ApplyOpsTest, RepeatedKeysAnswerTheFirstResult) {
  // This step makes revision 2, so the expected revision 1 in the next request is out of date by
  // then. The answer has to come from the key before the revision is checked.
  const ApplyResult first = result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"k")")));
  // A stale expected revision does not stop the stored answer.
  const ApplyResult again =
      result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"k","expectedRevision":1)")));
  // Everything but the flag must match the first answer, including the created ids; a second run
  // of the batch would draw new ones.
  ApplyResult expected = first;
  expected.repeated = true;
  EXPECT_EQ(again, expected);
  EXPECT_EQ(revision(), 2);

  // The record outlives the service and its session.
  reopen();
  // The new session has applied nothing itself, so the same answer, still at revision 2, must come
  // from the record on disk.
  EXPECT_EQ(result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"k")"))), expected);
  EXPECT_EQ(revision(), 2);

  // Without the record, the coordinator's own memory answers: no new revision, no difference.
  const ApplyResult second = result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"j")")));
  // Deleted while the service stays open, so that the session which applied "j" as revision 3 is
  // still there to recognise the key.
  std::filesystem::remove(service_->edit_record_path());
  const ApplyResult remembered = result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"j")")));
  EXPECT_TRUE(remembered.repeated);
  EXPECT_EQ(remembered.revision, second.revision);
  EXPECT_EQ(remembered.diff, ClipDiff{});
  EXPECT_EQ(revision(), 3);
}

// The record holds whole projects: a private project keeps a private record.
TEST_F(ApplyOpsTest, APrivateProjectsRecordIsPrivate) {
  // Must come before the first apply, since that step creates the record whose permissions are
  // checked.
  std::filesystem::permissions(file_, std::filesystem::perms(0600));
  (void)reply(ServiceOperation::apply, batch(""));
  struct stat info {};
  ASSERT_EQ(::stat(service_->edit_record_path().c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the nine permission
  // bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A real step with key "k" comes first, so there is a record to compare and a remembered key that
// the dry run could wrongly answer from.
TEST_F(ApplyOpsTest, DryRunTouchesNothing) {
  (void)reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"k")"));
  const std::string record_before = *read_whole_file(service_->edit_record_path());
  const Project before = project();
  const std::string journal = ProjectFile::journal_url(file_).string();
  // Kept as an optional because there may be no journal at this point; the comparison below then
  // counts absent before and absent after as equal.
  const auto journal_before = read_whole_file(journal);

  const ApplyResult dry = result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"k","dryRun":true)")));
  EXPECT_TRUE(dry.dryRun);
  // Although "k" is remembered, a dry run works the batch out again instead of returning the
  // stored answer.
  EXPECT_FALSE(dry.repeated);
  // The copy was made from revision 2, and that is what is reported, not the 3 a real apply would
  // reach.
  EXPECT_EQ(dry.revision, 2);
  ASSERT_EQ(dry.createdIDs.size(), 1u);

  EXPECT_EQ(project(), before);
  EXPECT_EQ(revision(), 2);
  EXPECT_EQ(*read_whole_file(service_->edit_record_path()), record_before);
  EXPECT_EQ(read_whole_file(journal).value_or("none"), journal_before.value_or("none"));

  // The real apply of the same batch draws its own ids.
  const ApplyResult real = result_of(reply(ServiceOperation::apply, batch("")));
  // Ids from a dry run are therefore no use in later commands: the real step has to be applied
  // first and its own ids read.
  EXPECT_NE(real.createdIDs, dry.createdIDs);
}

// The system's media step takes the project from revision 1 to 2, so a request expecting 1 is
// stale by that step alone. Such a request is tolerated, unless the batch adds media itself.
TEST_F(ApplyOpsTest, ToleratesOnlyTheSystemsMediaStepsWhenStale) {
  find_media();
  ASSERT_EQ(revision(), 2);
  const std::string media = R"({"addMedia":{"item":{"path":"other.mov"}}})";
  struct Case {
    std::string body;
    bool accepted;
  };
  // Order matters here. Dry runs and refusals leave the project at 2, but the last row is a real
  // apply that moves it to 3; placed earlier, it would make the rows after it stale through an
  // agent's step. Expecting 0 fails because the way from 0 to 1 was not a media step of the
  // system.
  const Case cases[] = {
      {batch(R"(,"expectedRevision":1,"dryRun":true)"), true},
      {batch(R"(,"expectedRevision":1,"dryRun":true)", media), false},
      {batch(R"(,"expectedRevision":0,"dryRun":true)"), false},
      {batch(R"(,"expectedRevision":1)", media), false},
      {batch(R"(,"expectedRevision":1)"), true},
  };
  for (const Case& c : cases) {
    const auto answer = call(ServiceOperation::apply, c.body);
    EXPECT_EQ(answer.has_value(), c.accepted) << c.body;
    if (!answer) {
      EXPECT_EQ(answer.error().code, "staleRevision");
      // The error carries the revision the project is at now, which a caller needs in order to
      // read again and retry.
      EXPECT_EQ(answer.error().revision, revision());
    }
  }
  // Without an expected revision there is nothing to compare, so even a `seen` that is not the
  // project's present revision, here 5 against 3, is accepted.
  EXPECT_TRUE(apply_ops::check_expected(*service_, std::nullopt, 5).has_value());
  EXPECT_TRUE(apply_ops::check_expected(*service_, 3, 3).has_value());
  // Between 1 and 3 lie the system's media step and the agent's track from the last row above. One
  // step that is not tolerated is enough to make the whole span stale.
  const auto stale = apply_ops::check_expected(*service_, 1, 3);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().message, "The project changed (expected revision 1, now 3). Re-read it and try again.");
  EXPECT_EQ(stale.error().revision, 3);
}

// Clips are matched by id over all tracks together, and each variant below differs from `base` in
// one respect.
TEST(ClipDiffTest, ListsAddedRemovedAndChangedClips) {
  const Project base = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 4, 2)}),
                                 video("v2", "Overlay", RippleMode::cut, {})});
  Project moved = base;
  // The copy keeps its id, start and length, so after the original is popped the track is the only
  // thing that differs.
  moved.videoTracks[1].clips.push_back(moved.videoTracks[0].clips[1]);
  moved.videoTracks[0].clips.pop_back();
  Project renamed = base;
  renamed.videoTracks[0].clips[0].name = "A";
  Project swapped = base;
  // Same content under another id: the old id counts as removed and the new one as added, with
  // nothing matched up by content.
  swapped.videoTracks[0].clips[1].id = "c";
  Project doubled = base;
  doubled.videoTracks[1].clips.push_back(with_id(media_clip("x", 0, 1), "c"));
  doubled.videoTracks[1].clips.push_back(with_id(media_clip("x", 2, 1), "c"));
  Project empty = base;
  empty.videoTracks[0].clips.clear();

  struct Case {
    const char* name;
    // References, so the projects must be named variables that outlive the table; a temporary
    // would be gone before the loop reads it.
    const Project& before;
    const Project& after;
    ClipDiff diff;
  };
  const Case cases[] = {
      {"nothing", base, base, {}},
      {"moved to another track", base, moved, {{}, {}, {"b"}}},
      {"a field changed", base, renamed, {{}, {}, {"a"}}},
      {"a new id is added, never changed", base, swapped, {{"c"}, {"b"}, {}}},
      {"a repeated id is listed for each occurrence", base, doubled, {{"c", "c"}, {}, {}}},
      {"from an empty timeline", empty, base, {{"a", "b"}, {}, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ClipDiff::between(c.before, c.after), c.diff) << c.name;
}

// Relies on /media/a.mov not existing on the machine that runs the test. The replies are compared
// as whole text, so the order of the keys counts too.
TEST_F(ApplyOpsTest, ValidateAddsMissingMediaFiles) {
  EXPECT_EQ(reply(ServiceOperation::validate, ""),
            R"({"issues":[{"message":"Media file /media/a.mov is missing and 2 clip(s) use it.",)"
            R"("objectID":"med_a","severity":"error"}],"ok":false,"revision":1})");

  // With its clips gone the media item is still listed but nothing plays it. The issue then drops
  // from an error to a warning, and a warning leaves "ok" true.
  Project unplayed = starting_project();
  unplayed.videoTracks[0].clips.clear();
  open(true, unplayed);
  EXPECT_EQ(reply(ServiceOperation::validate, "{}"),
            R"({"issues":[{"message":"Media file /media/a.mov is missing.",)"
            R"("objectID":"med_a","severity":"warning"}],"ok":true,"revision":1})");
}

// What the bookkeeping around a step keeps, step by step through a session: the history record, the review
// log, the event and the undo labels of the coordinator and of the engine record. Ids the steps create are
// written as new1, new2... in the order the results name them.
class ApplyBookkeepingTest : public ApplyOpsTest {
 protected:
  struct Case {
    std::string name;
    std::string body;  // an apply body, or "undo", "redo", "outside" (an edit made in the app by the person)
    // Holds just the records this step appended, while `review` and `undo` give the full state
    // after the step and so grow from row to row.
    std::string history;
    std::string review;
    std::string event;
    // Labels of the coordinator's steps, then a bar, then those of the engine record, newest first
    // on both sides.
    std::string undo;
  };

  std::string ids(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& id : list) out += (out.empty() ? "" : ",") + named(id);
    return out;
  }
  // Numbers run on through the whole session: the blade makes new1 and new2, the ripple delete
  // new3, the transition new5. Ids that no result reported, such as "a" or "v1", are written as
  // they are.
  std::string named(const std::string& id) {
    for (std::size_t i = 0; i < created_.size(); ++i)
      if (created_[i] == id) return "new" + std::to_string(i + 1);
    return id;
  }
  // Optional parts are written only when the record has them, so a row also pins which ones are
  // absent. Renaming "c" gives "[1 changed] before:c@v2 at:0-6", with no added or shifted part.
  std::string history_text(const HistoryRecord& r) {
    std::string out = fmt::format("{} {} {} by {}", r.revision, word_of(r.kind), r.label, r.author);
    if (r.summary) out += " [" + *r.summary + "]";
    if (r.added) out += " added:" + ids(*r.added);
    if (r.before) {
      out += " before:";
      for (const PlacedClip& placed : *r.before) out += named(placed.clip.id) + "@" + placed.trackID + ",";
      // Takes off the comma written after the last clip, so that c and a read "c@v2,a@v1".
      out.pop_back();
    }
    if (r.shifted)
      for (const auto& [id, by] : *r.shifted) out += " shifted:" + named(id) + "=" + test_timeline::seconds_of(by);
    if (r.place)
      out +=
          fmt::format(" at:{}-{}", test_timeline::seconds_of(r.place->start), test_timeline::seconds_of(r.place->end));
    return out;
  }
  std::string review_text(const ReviewLog& log) {
    std::string out;
    for (const ReviewEntry& e : log.entries) {
      out += fmt::format("{}{} {} by {}", out.empty() ? "" : "; ", e.revision, e.label, e.author);
      if (!e.added.empty()) out += " added:" + ids(e.added);
      if (!e.changed.empty()) out += " changed:" + ids(e.changed);
      if (!e.away.empty()) out += " away:" + ids(e.away);
      if (!e.transitions.empty()) out += " transitions:" + ids(e.transitions);
      for (const ReviewRemoval& removal : e.removals)
        out += " removed:" + removal.trackID + "@" + test_timeline::seconds_of(removal.time) + "+" +
               test_timeline::seconds_of(removal.duration) + "(" + ids(removal.from) + ")";
    }
    return out;
  }
  // The record is asked at the current revision. When it has nothing to offer there, the text ends
  // at the bar, as it does from the undo row on.
  std::string undo_text() {
    std::string out;
    for (const Step& step : service_->coordinator()->history(10)) out += (out.empty() ? "" : ",") + step.label;
    out += " |";
    for (const HeadlessHistoryEntry& entry : record().undo_entries(revision())) out += " " + entry.label;
    return out;
  }

  std::vector<std::string> created_;
};

// Each step starts from the project the previous one left. Inserting, dropping or reordering a row
// shifts the revisions, the newN numbers and the accumulated review and undo texts of all rows
// after it.
TEST_F(ApplyBookkeepingTest, EveryKindOfStepKeepsItsRecordsEntriesEventsAndLabels) {
  using namespace test_timeline;
  Project project = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 4, 2)}),
                              video("v2", "Camera", RippleMode::follow, {media_clip("c", 0, 6)})});
  project.media[0].hasVideo = true;
  project.media[0].duration = sec(60);
  open(true, project);
  // Subscribed before the first step, so that the events can be read one by one in the loop.
  auto events = service_->events().subscribe();
  // Records already present after opening are not part of any row, so the comparison starts behind
  // them.
  const std::size_t opened = session_->history()->records().size();

  const auto apply = [](std::string commands) { return R"({"commands":[)" + commands + "]}"; };
  // Clip "b" shows how the rows connect: it starts at 4-6, the trim leaves 4-5.5, the ripple
  // delete moves it to 3-4.5 and the move back to 4-5.5, which is why Tidy removes v1@4+1.5. The
  // move's place, 3-5.5, spans both its old and new position. Undo and redo take revisions of
  // their own, 11 and 12, and the review entry for Tidy leaves with the undo and returns under 12.
  const Case steps[] = {
      {"a track's switch", apply(R"({"updateTrack":{"trackID":"v2","patch":{"muted":true}}})"),
       R"(2 edit Update track by agent:bot [tracks])", R"()", "edit 2 Update track by agent:bot",
       "Update track | Update track"},
      {"a clip's field", apply(R"({"updateClip":{"clipID":"c","patch":{"name":"Face"}}})"),
       R"(3 edit Update clip by agent:bot [1 changed] before:c@v2 at:0-6)", R"()", "edit 3 Update clip by agent:bot",
       "Update clip,Update track | Update clip Update track"},
      {"a blade through both tracks", apply(R"({"blade":{"at":1}})"),
       R"(4 edit Cut at 00:01.000 by agent:bot [2 added, 2 changed] added:new2,new1 before:c@v2,a@v1 at:1-1)", R"()",
       "edit 4 Cut at 00:01.000 by agent:bot",
       "Cut at 00:01.000,Update clip,Update track | Cut at 00:01.000 Update clip Update track"},
      {"a trim", apply(R"({"trim":{"clipID":"b","edge":"end","to":5.5}})"),
       R"(5 edit Trim end by agent:bot [1 changed] before:b@v1 at:5.5-6)",
       R"(5 Trim end by agent:bot removed:v1@5.5+0.5(b))", "edit 5 Trim end by agent:bot",
       "Trim end,Cut at 00:01.000,Update clip,Update track | Trim end Cut at 00:01.000 Update clip Update track"},
      {"a ripple delete", apply(R"({"rippleDeleteRange":{"range":{"start":2,"duration":1}}})"),
       R"(6 edit Ripple delete 00:02.000-00:03.000 by agent:bot [1 added, 2 changed, 1 moved] added:new3 before:new2@v2,new1@v1 shifted:b=-1 at:2-3)",
       R"(5 Trim end by agent:bot removed:v1@5.5+0.5(b); 6 Ripple delete 00:02.000-00:03.000 by agent:bot removed:v1@2+1(new1))",
       "edit 6 Ripple delete 00:02.000-00:03.000 by agent:bot",
       "Ripple delete 00:02.000-00:03.000,Trim end,Cut at 00:01.000,Update clip,Update track | Ripple delete "
       "00:02.000-00:03.000 Trim end Cut at 00:01.000 Update clip Update track"},
      {"a move along its track", apply(R"({"moveClips":{"clipIDs":["b"],"delta":1}})"),
       R"(7 edit Move 1 clip by agent:bot [1 moved] shifted:b=1 at:3-5.5)",
       R"(5 Trim end by agent:bot removed:v1@5.5+0.5(b); 6 Ripple delete 00:02.000-00:03.000 by agent:bot removed:v1@2+1(new1))",
       "edit 7 Move 1 clip by agent:bot",
       "Move 1 clip,Ripple delete 00:02.000-00:03.000,Trim end,Cut at 00:01.000,Update clip,Update track | Move 1 clip "
       "Ripple delete 00:02.000-00:03.000 Trim end Cut at 00:01.000 Update clip Update track"},
      {"a marker", apply(R"({"addMarker":{"marker":{"id":"mk","time":3,"name":"Intro"}}})"),
       R"(8 edit Add marker Intro by agent:bot [markers])",
       R"(5 Trim end by agent:bot removed:v1@5.5+0.5(b); 6 Ripple delete 00:02.000-00:03.000 by agent:bot removed:v1@2+1(new1))",
       "edit 8 Add marker Intro by agent:bot",
       "Add marker Intro,Move 1 clip,Ripple delete 00:02.000-00:03.000,Trim end,Cut at 00:01.000,Update clip,Update "
       "track | Add marker Intro Move 1 clip Ripple delete 00:02.000-00:03.000 Trim end Cut at 00:01.000 Update clip "
       "Update track"},
      {"a transition",
       apply(
           R"({"addTransition":{"trackID":"v1","transition":{"id":"t","type":"fadeToBlack","fromClipID":"a","duration":0.5}}})"),
       R"(9 edit Add fadeToBlack by agent:bot [transitions])",
       R"(5 Trim end by agent:bot removed:v1@5.5+0.5(b); 6 Ripple delete 00:02.000-00:03.000 by agent:bot removed:v1@2+1(new1); 9 Add fadeToBlack by agent:bot transitions:new5)",
       "edit 9 Add fadeToBlack by agent:bot",
       "Add fadeToBlack,Add marker Intro,Move 1 clip,Ripple delete 00:02.000-00:03.000,Trim end,Cut at "
       "00:01.000,Update clip,Update track | Add fadeToBlack Add marker Intro Move 1 clip Ripple delete "
       "00:02.000-00:03.000 Trim end Cut at 00:01.000 Update clip Update track"},
      {"a batch of two",
       R"({"commands":[{"removeClips":{"clipIDs":["b"]}},{"addTrack":{"kind":"audio","name":"Mic"}}],"label":"Tidy"})",
       R"(10 edit Tidy by agent:bot [1 removed, tracks, transitions] before:b@v1 at:4-5.5)",
       R"(5 Trim end by agent:bot removed:v1@5.5+0.5(b); 6 Ripple delete 00:02.000-00:03.000 by agent:bot removed:v1@2+1(new1); 9 Add fadeToBlack by agent:bot transitions:new5; 10 Tidy by agent:bot removed:v1@4+1.5(b))",
       "edit 10 Tidy by agent:bot",
       "Tidy,Add fadeToBlack,Add marker Intro,Move 1 clip,Ripple delete 00:02.000-00:03.000,Trim end,Cut at "
       "00:01.000,Update clip,Update track | Tidy Add fadeToBlack Add marker Intro Move 1 clip Ripple delete "
       "00:02.000-00:03.000 Trim end Cut at 00:01.000 Update clip Update track"},
      {"undo", "undo", R"(11 undo Tidy by agent:bot [1 added, tracks, transitions] added:b at:4-5.5)",
       R"(5 Trim end by agent:bot removed:v1@5.5+0.5(b); 6 Ripple delete 00:02.000-00:03.000 by agent:bot removed:v1@2+1(new1); 9 Add fadeToBlack by agent:bot transitions:new5)",
       "undo 11 Tidy by agent:bot",
       "Add fadeToBlack,Add marker Intro,Move 1 clip,Ripple delete 00:02.000-00:03.000,Trim end,Cut at "
       "00:01.000,Update clip,Update track |"},
      {"redo", "redo", R"(12 redo Tidy by agent:bot [1 removed, tracks, transitions] before:b@v1 at:4-5.5)",
       R"(5 Trim end by agent:bot removed:v1@5.5+0.5(b); 6 Ripple delete 00:02.000-00:03.000 by agent:bot removed:v1@2+1(new1); 9 Add fadeToBlack by agent:bot transitions:new5; 12 Tidy by agent:bot removed:v1@4+1.5(b))",
       "redo 12 Tidy by agent:bot",
       "Tidy,Add fadeToBlack,Add marker Intro,Move 1 clip,Ripple delete 00:02.000-00:03.000,Trim end,Cut at "
       "00:01.000,Update clip,Update track |"},
      {"an outside edit", "outside", R"(13 edit Unmute by user [tracks])",
       R"(5 Trim end by agent:bot removed:v1@5.5+0.5(b); 6 Ripple delete 00:02.000-00:03.000 by agent:bot removed:v1@2+1(new1); 9 Add fadeToBlack by agent:bot transitions:new5; 12 Tidy by agent:bot removed:v1@4+1.5(b))",
       "edit 13 Unmute by user",
       "Unmute,Tidy,Add fadeToBlack,Add marker Intro,Move 1 clip,Ripple delete 00:02.000-00:03.000,Trim end,Cut at "
       "00:01.000,Update clip,Update track |"},
  };
  std::size_t seen = opened;
  for (const Case& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.body == "undo" || step.body == "redo") {
      ASSERT_TRUE(call(step.body == "undo" ? ServiceOperation::undo : ServiceOperation::redo, "{}").has_value());
    } else if (step.body == "outside") {
      // The first row muted "v2", so this is a real change. It bypasses the apply operation so
      // that the author stays "user".
      JSONObject patch;
      patch.set("muted", JSONValue(false));
      auto batch = EditBatch::create("Unmute", {EditCommand{UpdateTrackArgs{"v2", JSONValue(std::move(patch))}}});
      batch.author = "user";
      ASSERT_TRUE(service_->coordinator()->apply(batch).has_value());
    } else {
      auto answer = call(ServiceOperation::apply, step.body);
      ASSERT_TRUE(answer.has_value()) << answer.error().message;
      // Collected before any text is built, because the names new1, new2 and so on depend on this
      // list being up to date.
      for (const std::string& id : result_of(*answer).createdIDs) created_.push_back(id);
    }
    const std::vector<HistoryRecord> records = session_->history()->records();
    std::string history;
    // Should a step append more than one record, their texts run together and the comparison
    // fails, so this also checks for a single record per step.
    for (std::size_t i = seen; i < records.size(); ++i) history += history_text(records[i]);
    seen = records.size();
    const auto event = events.receive_for(1);
    ASSERT_TRUE(event.value.has_value());
    // Missing fields are written as -1 or "-", so an incomplete event shows up as a readable
    // difference.
    const std::string event_text =
        fmt::format("{} {} {} by {}", word_of(event.value->kind), event.value->revision.value_or(-1),
                    event.value->label.value_or("-"), event.value->author.value_or("-"));
    EXPECT_EQ(history, step.history);
    EXPECT_EQ(review_text(session_->review()->log()), step.review);
    EXPECT_EQ(event_text, step.event);
    EXPECT_EQ(undo_text(), step.undo);
  }
  // One event was taken for each step, so anything still waiting would mean that some step
  // announced itself twice.
  EXPECT_FALSE(events.receive_for(0.05).value.has_value());
}

}  // namespace
}  // namespace corvelin
