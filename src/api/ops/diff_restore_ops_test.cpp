/*
 * Checks diff and restore by opening a small project, changing it, and comparing what is reported
 * with what the timeline holds. The earlier state comes either from the history left by edits made
 * through the apply operation, or from a project file on disk. Typed results come from calling the
 * diff_restore_ops functions directly, while request decoding and JSON text are checked through
 * reply. Several tests note the revision first and compare it at the end, because dry runs and
 * refusals must not move it.
 */
#include "api/ops/diff_restore_ops.h"

#include <fstream>

#include <gtest/gtest.h>

#include "api/service/call_context.h"
#include "api/testing/engine_fixture.h"
#include "core/history/timeline_clips.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// The two projects built here share their project and track ids, because live_project starts from
// source_project and changes a few clips.
class DiffRestoreTest : public EngineFixture {
 protected:
  // Label and command are spliced into the JSON unescaped, so they must already be valid there. A
  // failed ASSERT leaves this helper and not the calling test, and its message comes from sending
  // the same body again.
  void apply(std::string_view label, std::string_view command) {
    const std::string body = "{\"label\":\"" + std::string(label) + "\",\"commands\":[" + std::string(command) + "]}";
    ASSERT_TRUE(call(ServiceOperation::apply, body).has_value()) << reply(ServiceOperation::apply, body);
  }
  // Goes from revision 1 to 4, one revision per edit. Two edits touch "a" and one removes "b", so
  // the net difference from revision 1 is two clips while the edit list has three entries.
  void three_edits() {
    apply("Rename", R"({"updateClip":{"clipID":"a","patch":{"name":"Renamed"}}})");
    apply("Drop", R"({"removeClips":{"clipIDs":["b"]}})");
    apply("Again", R"({"updateClip":{"clipID":"a","patch":{"name":"Again"}}})");
    ASSERT_EQ(revision(), 4);
  }
  // The revision is stored as given and needn't match the live project's. The stream is a
  // temporary, so the file is flushed and closed before the helper returns.
  void write_project(const fs::path& path, const Project& project, std::int64_t revision) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << ProjectFile::encode(project, revision);
  }
  DiffResult diff(std::string_view since) {
    auto result = diff_restore_ops::diff(*service_, since);
    EXPECT_TRUE(result.has_value()) << result.error().message;
    return result ? *result : DiffResult{};
  }
  Result<RestoreResult, ServiceError> restore(RestoreRequest request) {
    return diff_restore_ops::restore(*service_, request, CallContext::create("bot"));
  }

  // The state restored from: three clips on the screen track, one on the camera track, one on the mic.
  static Project source_project() {
    Project p = timeline(
        {video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 4, 2), media_clip("c", 6, 2)}),
         video("v2", "Camera", RippleMode::cut, {media_clip("d", 0, 3)}),
         audio("a1", "Mic", RippleMode::cut, {media_clip("e", 0, 5, "med_s")})});
    p.id = "prj_restore1";
    p.media[0].hasVideo = true;
    MediaItem sound = MediaItem::with_id("med_s", "/media/s.wav", MediaKind::audio, MediaRole::other);
    sound.hasAudio = true;
    p.media.push_back(sound);
    return p;
  }
  // Now: "b" renamed, "c" gone, "d" moved to the screen track, "x" added; "a" and "e" as they were.
  static Project live_project() {
    // "d" now lies at 8..11 and "x" at 12..14, which leaves 6..8 free for "c" to go back to. The
    // camera track stays, without clips, so "d" still has a track to return to.
    Project p = source_project();
    p.videoTracks[0].clips = {media_clip("a", 0, 4), named(media_clip("b", 4, 2), "B2"), media_clip("d", 8, 3),
                              media_clip("x", 12, 2)};
    p.videoTracks[1].clips.clear();
    return p;
  }
  // Writes the source under the name by_ids asks for; a test may call this again with another live
  // project.
  void open_pair(Project live, const Project& source = source_project()) {
    open(true, std::move(live));
    write_project(dir_ / "old.vantle", source, 1);
  }
  static RestoreRequest by_ids(std::vector<std::string> ids) {
    RestoreRequest request;
    request.from = "old.vantle";
    request.clips = std::move(ids);
    return request;
  }
};

TEST_F(DiffRestoreTest, DiffListsTheEditsOnTheHistory) {
  three_edits();
  // From the current revision the edit list is present but empty, and is written as []. A source
  // off the history leaves the key out instead, so the two can be told apart.
  const DiffResult now = diff("r4");
  EXPECT_EQ(now.since, "revision 4");
  EXPECT_TRUE(now.changes.empty());
  ASSERT_TRUE(now.edits.has_value());
  EXPECT_TRUE(now.edits->empty());
  EXPECT_NE(reply(ServiceOperation::diff, R"({"since":"r4"})").find(R"("edits":[])"), std::string::npos);

  // A bare number names a revision just as "r4" does. The two renames of "a" merge into one entry
  // in changes, while edits keeps all three steps, oldest first.
  const DiffResult since = diff("1");
  EXPECT_EQ(since.revision, 4);
  EXPECT_EQ(since.sinceRevision, 1);
  ASSERT_EQ(since.changes.size(), 2u);
  ASSERT_TRUE(since.edits.has_value());
  ASSERT_EQ(since.edits->size(), 3u);
  const std::vector<std::string> labels{(*since.edits)[0].label, (*since.edits)[1].label, (*since.edits)[2].label};
  EXPECT_EQ(labels, (std::vector<std::string>{"Rename", "Drop", "Again"}));
  const struct {
    std::int64_t revision;
    std::string id;
    ClipChangeKind kind;
  } per_edit[] = {
      {2, "a", ClipChangeKind::changed}, {3, "b", ClipChangeKind::removed}, {4, "a", ClipChangeKind::changed}};
  // An entry carries the revision its edit produced, so the first is 2 and not the starting
  // revision 1.
  for (std::size_t k = 0; k < 3; ++k) {
    const DiffEdit& edit = (*since.edits)[k];
    EXPECT_EQ(edit.revision, per_edit[k].revision);
    EXPECT_EQ(edit.author, "agent:bot");
    ASSERT_EQ(edit.changes.size(), 1u) << k;
    EXPECT_EQ(edit.changes[0].id, per_edit[k].id);
    EXPECT_EQ(edit.changes[0].kind, per_edit[k].kind);
  }
  // A number is read as its text.
  EXPECT_EQ(reply(ServiceOperation::diff, R"({"since":1})"), reply(ServiceOperation::diff, R"({"since":"1"})"));
}

TEST_F(DiffRestoreTest, DiffAgainstAFileOffTheHistoryHasNoEdits) {
  three_edits();
  // The file has the live project's id and says revision 2, which the history also has, but its
  // content differs, with an extra clip "z". Matching id and number are not enough: net changes
  // are expected, without sinceRevision or edits.
  Project elsewhere = starting_project();
  elsewhere.id = project().id;
  elsewhere.videoTracks[0].clips.push_back(media_clip("z", 10, 1));
  write_project(session_->folder().support_folder() / "backups" / "p 2026-01-01 00.00.00.vantle", elsewhere, 2);
  const DiffResult result = diff(".vantle/backups/p 2026-01-01 00.00.00.vantle");
  EXPECT_EQ(result.since, "the backup .vantle/backups/p 2026-01-01 00.00.00.vantle");
  EXPECT_FALSE(result.sinceRevision.has_value());
  EXPECT_FALSE(result.edits.has_value());
  EXPECT_FALSE(result.changes.empty());
  const std::string json = reply(ServiceOperation::diff, R"({"since":".vantle/backups/p 2026-01-01 00.00.00.vantle"})");
  EXPECT_EQ(json.find("\"edits\""), std::string::npos) << json;
  EXPECT_EQ(reply(ServiceOperation::diff, R"({"since":"9"})"),
            "badRequest: Revision 9 is newer than the project, which is at revision 4.");
}

TEST_F(DiffRestoreTest, RestorePlansEachKindOfClipAndAppliesAsOneStep) {
  open_pair(live_project());
  const std::int64_t before = revision();
  // The ids are out of timeline order and "b" is given twice. Six ids give five items, listed by
  // start time, while the commands follow the order of the ids.
  RestoreRequest request = by_ids({"x", "d", "c", "b", "a", "b"});
  auto planned = restore(request);
  ASSERT_TRUE(planned.has_value()) << planned.error().message;
  EXPECT_EQ(planned->revision, before);
  EXPECT_EQ(planned->from, "the project file old.vantle");
  EXPECT_FALSE(planned->applied.has_value());
  EXPECT_FALSE(planned->problem.has_value()) << *planned->problem;
  EXPECT_EQ(revision(), before);

  const struct {
    std::string id;
    RestoreItemAction action;
    std::string track;
    double start;
  } items[] = {{"d", RestoreItemAction::changeBack, "V2 Camera", 0},
               {"a", RestoreItemAction::unchanged, "V1 Screen", 0},
               {"b", RestoreItemAction::changeBack, "V1 Screen", 4},
               {"c", RestoreItemAction::putBack, "V1 Screen", 6},
               {"x", RestoreItemAction::remove, "V1 Screen", 12}};
  ASSERT_EQ(planned->items.size(), std::size(items));
  for (std::size_t i = 0; i < std::size(items); ++i) {
    const RestoreItem& item = planned->items[i];
    EXPECT_EQ(item.id, items[i].id) << i;
    EXPECT_EQ(item.action, items[i].action) << item.id;
    EXPECT_EQ(item.track, items[i].track) << item.id;
    EXPECT_EQ(item.start, sec(items[i].start)) << item.id;
  }
  EXPECT_EQ(planned->items[0].details, std::vector<std::string>{"track V1 Screen -> V2 Camera"});
  EXPECT_FALSE(planned->items[2].details.empty());
  EXPECT_TRUE(planned->items[1].details.empty());

  // Removals first, then updates, then inserts, each kind in the order the ids were asked for.
  const Project source = source_project();
  // "d" needs two commands because it changes track: it is removed together with "x", then
  // inserted on v2. "b" stays in place, so one update is enough, with a null name that clears
  // "B2".
  const std::vector<EditCommand> commands{
      EditCommand{RemoveClipsArgs{{"x", "d"}, false, false}},
      EditCommand{UpdateClipArgs{"b", JSONValue::from_json(parse(R"({"name":null})").value()).value()}},
      EditCommand{InsertClipArgs{"v2", source.videoTracks[1].clips[0], std::nullopt}},
      EditCommand{InsertClipArgs{"v1", source.videoTracks[0].clips[2], std::nullopt}}};
  const auto text = [](const std::vector<EditCommand>& list) {
    std::string out;
    for (const EditCommand& command : list) out += to_compact(JsonCodec<EditCommand>::write(command)) + "\n";
    return out;
  };
  EXPECT_EQ(text(planned->commands), text(commands));

  // The dry run left the revision alone, so the same request is planned again from the same state.
  request.apply = true;
  request.author = "user";
  auto applied = restore(request);
  ASSERT_TRUE(applied.has_value()) << applied.error().message;
  ASSERT_TRUE(applied->applied.has_value());
  EXPECT_EQ(applied->revision, before);
  EXPECT_EQ(applied->applied->revision, before + 1);
  // Four clips are counted, "x", "d", "c" and "b": the unchanged "a" is left out and the repeated
  // "b" counts once. The request's author replaces the caller's "bot".
  EXPECT_EQ(applied->applied->label, "Restore 4 clips from the project file old.vantle");
  EXPECT_EQ(applied->applied->author, "agent:user");
  EXPECT_EQ(revision(), before + 1);
  EXPECT_TRUE(TimelineClips::from_project(project()).matches(TimelineClips::from_project(source)));
}

// The camera clip and its sound linked; the camera moved alone to the screen track, and trimmed there. One
// restore, of the camera alone or of the whole range, gives back the timeline as it was, link included, and a
// second finds nothing to do.
TEST_F(DiffRestoreTest, ALinkedClipMovedToAnotherTrackComesBackLinkedInOneRestore) {
  for (const bool by_range : {false, true}) {
    SCOPED_TRACE(by_range ? "by range" : "by id");
    Project source = source_project();
    source.videoTracks[1].clips[0].linkGroup = "lnk_take1";
    source.audioTracks[0].clips[0].linkGroup = "lnk_take1";
    open(true, source);
    // With includeLinked false, "e" stays put while "d" goes from 0..3 on v2 to 8..11 on v1; the
    // trim then leaves it at 8..10.5. The restore has to undo track, start and duration together.
    apply("Move", R"({"moveClips":{"clipIDs":["d"],"toTrackID":"v1","delta":8,"includeLinked":false}})");
    apply("Trim", R"({"updateClip":{"clipID":"d","patch":{"duration":2.5}}})");
    RestoreRequest request;
    request.from = "1";
    if (by_range) {
      // Without toTime or track the range runs to the end on all tracks, so both linked clips are
      // chosen, against "d" alone in the other round.
      request.fromTime = sec(0);
    } else {
      request.clips = std::vector<std::string>{"d"};
    }
    request.apply = true;
    auto restored = restore(request);
    ASSERT_TRUE(restored.has_value()) << restored.error().message;
    ASSERT_TRUE(restored->applied.has_value()) << restored->problem.value_or("");
    EXPECT_TRUE(TimelineClips::from_project(project()).matches(TimelineClips::from_project(source)));
    EXPECT_EQ(project().clip("e")->linkGroup, std::optional<std::string>("lnk_take1"));

    // A plan without commands shows that the first restore left no difference. The failure message
    // reads commands.front(), which is evaluated just when the list isn't empty.
    request.apply = false;
    auto again = restore(request);
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_TRUE(again->commands.empty()) << to_compact(JsonCodec<EditCommand>::write(again->commands.front()));
  }
}

TEST_F(DiffRestoreTest, RestoreByRangeChoosesTheSourcesClipsThereAndNewOnes) {
  open_pair(live_project());
  // Ids are sorted because these checks are about which clips are chosen, not their order. For
  // 5..9, "b" at 4..6 and "c" at 6..8 overlap the range, while "e" at 0..5 ends where it starts
  // and stays out.
  const auto ids = [&](std::optional<double> from, std::optional<double> to, std::optional<std::string> track) {
    RestoreRequest request;
    request.from = "old.vantle";
    if (from) request.fromTime = sec(*from);
    if (to) request.toTime = sec(*to);
    request.track = std::move(track);
    auto result = restore(request);
    EXPECT_TRUE(result.has_value()) << result.error().message;
    std::vector<std::string> out;
    if (result) {
      for (const RestoreItem& item : result->items) out.push_back(item.id);
      std::sort(out.begin(), out.end());
    }
    return out;
  };
  using Ids = std::vector<std::string>;
  // "d" now lies in 5..9 but was at 0..3: not chosen.
  EXPECT_EQ(ids(5, 9, std::nullopt), (Ids{"b", "c"}));
  EXPECT_EQ(ids(std::nullopt, 3.5, std::nullopt), (Ids{"a", "d", "e"}));
  EXPECT_EQ(ids(11, std::nullopt, std::nullopt), (Ids{"x"}));
  // A track can be given by its short label or its name. "d" counts as being on V2 because that is
  // its track in the source, though it lies on V1 now.
  EXPECT_EQ(ids(std::nullopt, 100, "V2"), (Ids{"d"}));
  EXPECT_EQ(ids(std::nullopt, 100, "Mic"), (Ids{"e"}));
}

TEST_F(DiffRestoreTest, RestoreRefusesBadRequestsAndChangesNothing) {
  open_pair(live_project());
  const std::int64_t before = revision();
  // An empty clips list on its own counts as no choice, but next to a time range it is refused as
  // giving both. Times may be numbers or text: "00:05" is 5 seconds, which is before 6.
  const struct {
    std::string_view body;
    std::string_view expected;
  } cases[] = {
      {R"({"from":"old.vantle"})",
       "badRequest: Say which clips to restore: clips (IDs), or fromTime and toTime (with track to keep to one "
       "track)."},
      {R"({"from":"old.vantle","clips":[]})",
       "badRequest: Say which clips to restore: clips (IDs), or fromTime and toTime (with track to keep to one "
       "track)."},
      {R"({"from":"old.vantle","clips":["a"],"toTime":3})", "badRequest: Give clips or a time range, not both."},
      {R"({"from":"old.vantle","clips":[],"fromTime":3})", "badRequest: Give clips or a time range, not both."},
      {R"({"from":"old.vantle","fromTime":5,"toTime":5})", "badRequest: fromTime has to be before toTime."},
      {R"({"from":"old.vantle","fromTime":6,"toTime":"00:05"})", "badRequest: fromTime has to be before toTime."},
      {R"({"from":"old.vantle","fromTime":1,"track":"Nope"})",
       "notFound: There's no track \"Nope\". `nimbrello timeline --summary` lists them."},
      {R"({"from":"old.vantle","clips":["a","zz"],"apply":true})",
       "notFound: zz isn't on the timeline now or in the project file old.vantle."},
      {R"({"from":"gone.vantle","clips":["a"]})", ""},
  };
  for (const auto& c : cases) {
    const std::string answer = reply(ServiceOperation::restore, c.body);
    // The missing-file message goes on with a path, so an empty expectation stands for checking
    // just its beginning.
    if (c.expected.empty()) {
      EXPECT_TRUE(answer.starts_with("notFound: There's no file at ")) << answer;
    } else {
      EXPECT_EQ(answer, c.expected) << c.body;
    }
  }
  EXPECT_EQ(revision(), before);
}

TEST_F(DiffRestoreTest, RestoreNeedsTheOldTrackOrOneOfItsNameAndKind) {
  Project live = live_project();
  live.audioTracks.clear();
  open_pair(live);
  // One clip without a track refuses the whole request, although "a" and "c" still have theirs.
  auto refused = restore(by_ids({"a", "c", "e"}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "notFound");
  EXPECT_EQ(refused.error().message, "e was on A1 Mic, which isn't in the project any more. Add the track back first.");

  // The new track has another id and other letter case, yet it stands in for a1 as an audio track
  // of the same name. The insert must use the live id a9, and the item shows the live name.
  live.audioTracks.push_back(audio("a9", "MIC", RippleMode::cut));
  open_pair(live);
  auto planned = restore(by_ids({"e"}));
  ASSERT_TRUE(planned.has_value()) << planned.error().message;
  ASSERT_EQ(planned->items.size(), 1u);
  EXPECT_EQ(planned->items[0].action, RestoreItemAction::putBack);
  EXPECT_EQ(planned->items[0].track, "A1 MIC");
  ASSERT_EQ(planned->commands.size(), 1u);
  EXPECT_EQ(std::get<InsertClipArgs>(planned->commands[0].value).trackID, "a9");
}

TEST_F(DiffRestoreTest, ARefusedDryRunIsAProblemAndTheSameApplyFails) {
  Project live = live_project();
  live.videoTracks[0].clips.push_back(media_clip("y", 6, 2));  // where "c" would go back
  open_pair(live);
  const std::int64_t before = revision();
  RestoreRequest request = by_ids({"c"});
  // "y" occupies 6..8, so the batch is refused. The dry run still succeeds and carries the reason
  // in problem.
  auto planned = restore(request);
  ASSERT_TRUE(planned.has_value()) << planned.error().message;
  ASSERT_TRUE(planned->problem.has_value());
  EXPECT_FALSE(planned->applied.has_value());
  request.apply = true;
  auto applied = restore(request);
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error().message, *planned->problem);

  // A revision guard that is out of date refuses the same way.
  RestoreRequest stale = by_ids({"b"});
  // One behind the live revision is enough to be refused. "b" does differ from the source, so
  // there is a batch to guard.
  stale.expectedRevision = before - 1;
  auto stale_plan = restore(stale);
  ASSERT_TRUE(stale_plan.has_value());
  EXPECT_TRUE(stale_plan->problem.has_value());
  stale.apply = true;
  auto stale_apply = restore(stale);
  ASSERT_FALSE(stale_apply.has_value());
  EXPECT_EQ(stale_apply.error().code, "staleRevision");
  EXPECT_EQ(revision(), before);
}

TEST_F(DiffRestoreTest, NothingToRestoreAppliesNothing) {
  open_pair(live_project());
  const std::int64_t before = revision();
  // Both clips match the source, so even with apply set there is no batch and no new revision.
  RestoreRequest request = by_ids({"a", "e"});
  request.apply = true;
  auto result = restore(request);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_TRUE(result->commands.empty());
  EXPECT_FALSE(result->applied.has_value());
  EXPECT_FALSE(result->problem.has_value());
  ASSERT_EQ(result->items.size(), 2u);
  EXPECT_EQ(result->items[0].action, RestoreItemAction::unchanged);
  EXPECT_EQ(revision(), before);
}

TEST_F(DiffRestoreTest, DefaultLabelsCountTheClipsAndNameTheRevision) {
  three_edits();
  // With "b" already gone, removing "a" leaves both to be put back from revision 1.
  apply("Add", R"({"removeClips":{"clipIDs":["a"]}})");
  const struct {
    std::vector<std::string> clips;
    std::string_view label;
  } cases[] = {{{"b"}, "Restore 1 clip from revision 1"}, {{"a", "b"}, "Restore 2 clips from revision 1"}};
  // The undo at the end of a round takes the restored clip off again. Without it "b" would already
  // match revision 1 in the second round, and the label would count 1 clip instead of 2.
  for (const auto& c : cases) {
    RestoreRequest request;
    request.from = "r1";
    request.clips = c.clips;
    request.label = std::nullopt;
    auto planned = restore(request);
    ASSERT_TRUE(planned.has_value()) << planned.error().message;
    EXPECT_FALSE(planned->problem.has_value()) << *planned->problem;
    request.apply = true;
    auto applied = restore(request);
    ASSERT_TRUE(applied.has_value()) << applied.error().message;
    ASSERT_TRUE(applied->applied.has_value());
    EXPECT_EQ(applied->applied->label, c.label);
    // Put the project back for the next case.
    ASSERT_TRUE(call(ServiceOperation::undo, "{}").has_value());
  }
}

}  // namespace
}  // namespace corvelin
