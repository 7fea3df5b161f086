#include "api/ops/apply_ops.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "api/ops/headless_history.h"
#include "api/testing/engine_fixture.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

using namespace test_timeline;

ApplyResult result_of(const std::string& reply) {
  auto parsed = parse(reply);
  EXPECT_TRUE(parsed.has_value()) << reply;
  if (!parsed) return {};
  auto read = JsonCodec<ApplyResult>::read(*parsed);
  EXPECT_TRUE(read.has_value()) << reply;
  return read ? *read : ApplyResult{};
}

constexpr std::string_view add_track = R"({"addTrack":{"kind":"audio"}})";

std::string batch(std::string_view extra, std::string_view commands = add_track) {
  return "{\"commands\":[" + std::string(commands) + "]" + std::string(extra) + "}";
}

class ApplyOpsTest : public EngineFixture {
 protected:
  HeadlessHistory record() { return HeadlessHistory(service_->edit_record_path()); }
  // A "Found new media" step as the system makes it.
  void find_media() {
    auto batch = EditBatch::create(
        std::string(ProjectCoordinator::background_label),
        {AddMediaArgs{MediaItem::with_id("med_n", "/media/n.mov", MediaKind::video, MediaRole::camera)}});
    batch.author = "system";
    ASSERT_TRUE(service_->coordinator()->apply(batch).has_value());
  }
};

TEST_F(ApplyOpsTest, AppliesAndReportsTheStep) {
  const ApplyResult result = result_of(reply(ServiceOperation::apply, batch(R"(,"author":"user")")));
  EXPECT_EQ(result.revision, 2);
  EXPECT_EQ(result.label, "Add audio track");
  // An agent cannot speak as the person.
  EXPECT_EQ(result.author, "agent:user");
  ASSERT_EQ(result.createdIDs.size(), 1u);
  EXPECT_FALSE(result.dryRun || result.repeated);
  EXPECT_EQ(result.diff, ClipDiff{});
  EXPECT_EQ(result.duration, sec(6));
  EXPECT_EQ(revision(), 2);
  // A headless service records the step for a later session's undo.
  EXPECT_EQ(record().undo_entries(2).size(), 1u);

  const ApplyResult removed =
      result_of(reply(ServiceOperation::apply, batch(R"(,"label":"Drop")", R"({"removeClips":{"clipIDs":["b"]}})")));
  EXPECT_EQ(removed.label, "Drop");
  EXPECT_EQ(removed.author, "agent:bot");
  EXPECT_EQ(removed.diff.removed, (std::vector<std::string>{"b"}));
  EXPECT_EQ(removed.duration, sec(4));
}

TEST_F(ApplyOpsTest, RefusesBadBatchesAndLeavesEverythingAsItWas) {
  const Project before = project();
  EXPECT_EQ(reply(ServiceOperation::apply, R"({"commands":[]})"), "badRequest: The batch has no commands.");
  EXPECT_EQ(reply(ServiceOperation::apply, R"({"commands":[],"dryRun":true})"),
            "badRequest: The batch has no commands.");
  const std::string undecodable = reply(ServiceOperation::apply, R"({"commands":[{"addTrack":{}},{"nope":{}}]})");
  EXPECT_EQ(undecodable.rfind("badRequest: commands[", 0), 0u) << undecodable;

  const std::string three = batch(
      R"(,"dryRun":DRY)", std::string(add_track) + R"(,{"removeClips":{"clipIDs":["zz"]}},)" + std::string(add_track));
  for (const std::string dry : {"true", "false"}) {
    std::string body = three;
    body.replace(body.find("DRY"), 3, dry);
    const std::string refused = reply(ServiceOperation::apply, body);
    EXPECT_EQ(refused.rfind("invalid: Invalid edit: command 2 of 3: ", 0), 0u) << refused;
  }
  const std::string one =
      reply(ServiceOperation::apply, batch(R"(,"dryRun":true)", R"({"removeClips":{"clipIDs":["zz"]}})"));
  EXPECT_EQ(one.find("command"), std::string::npos) << one;
  EXPECT_EQ(project(), before);
  EXPECT_EQ(revision(), 1);
  EXPECT_FALSE(record().load().has_value());
}

TEST_F(ApplyOpsTest, RepeatedKeysAnswerTheFirstResult) {
  const ApplyResult first = result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"k")")));
  // A stale expected revision does not stop the stored answer.
  const ApplyResult again =
      result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"k","expectedRevision":1)")));
  ApplyResult expected = first;
  expected.repeated = true;
  EXPECT_EQ(again, expected);
  EXPECT_EQ(revision(), 2);

  // The record outlives the service and its session.
  reopen();
  EXPECT_EQ(result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"k")"))), expected);
  EXPECT_EQ(revision(), 2);

  // Without the record, the coordinator's own memory answers: no new revision, no difference.
  const ApplyResult second = result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"j")")));
  std::filesystem::remove(service_->edit_record_path());
  const ApplyResult remembered = result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"j")")));
  EXPECT_TRUE(remembered.repeated);
  EXPECT_EQ(remembered.revision, second.revision);
  EXPECT_EQ(remembered.diff, ClipDiff{});
  EXPECT_EQ(revision(), 3);
}

// The record holds whole projects: a private project keeps a private record.
TEST_F(ApplyOpsTest, APrivateProjectsRecordIsPrivate) {
  std::filesystem::permissions(file_, std::filesystem::perms(0600));
  (void)reply(ServiceOperation::apply, batch(""));
  struct stat info {};
  ASSERT_EQ(::stat(service_->edit_record_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ApplyOpsTest, DryRunTouchesNothing) {
  (void)reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"k")"));
  const std::string record_before = *read_whole_file(service_->edit_record_path());
  const Project before = project();
  const std::string journal = ProjectFile::journal_url(file_).string();
  const auto journal_before = read_whole_file(journal);

  const ApplyResult dry = result_of(reply(ServiceOperation::apply, batch(R"(,"idempotencyKey":"k","dryRun":true)")));
  EXPECT_TRUE(dry.dryRun);
  EXPECT_FALSE(dry.repeated);
  EXPECT_EQ(dry.revision, 2);
  ASSERT_EQ(dry.createdIDs.size(), 1u);

  EXPECT_EQ(project(), before);
  EXPECT_EQ(revision(), 2);
  EXPECT_EQ(*read_whole_file(service_->edit_record_path()), record_before);
  EXPECT_EQ(read_whole_file(journal).value_or("none"), journal_before.value_or("none"));

  // The real apply of the same batch draws its own ids.
  const ApplyResult real = result_of(reply(ServiceOperation::apply, batch("")));
  EXPECT_NE(real.createdIDs, dry.createdIDs);
}

TEST_F(ApplyOpsTest, ToleratesOnlyTheSystemsMediaStepsWhenStale) {
  find_media();
  ASSERT_EQ(revision(), 2);
  const std::string media = R"({"addMedia":{"item":{"path":"other.mov"}}})";
  struct Case {
    std::string body;
    bool accepted;
  };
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
      EXPECT_EQ(answer.error().revision, revision());
    }
  }
  EXPECT_TRUE(apply_ops::check_expected(*service_, std::nullopt, 5).has_value());
  EXPECT_TRUE(apply_ops::check_expected(*service_, 3, 3).has_value());
  const auto stale = apply_ops::check_expected(*service_, 1, 3);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().message, "The project changed (expected revision 1, now 3). Re-read it and try again.");
  EXPECT_EQ(stale.error().revision, 3);
}

TEST(ClipDiffTest, ListsAddedRemovedAndChangedClips) {
  const Project base = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 4, 2)}),
                                 video("v2", "Overlay", RippleMode::cut, {})});
  Project moved = base;
  moved.videoTracks[1].clips.push_back(moved.videoTracks[0].clips[1]);
  moved.videoTracks[0].clips.pop_back();
  Project renamed = base;
  renamed.videoTracks[0].clips[0].name = "A";
  Project swapped = base;
  swapped.videoTracks[0].clips[1].id = "c";
  Project doubled = base;
  doubled.videoTracks[1].clips.push_back(with_id(media_clip("x", 0, 1), "c"));
  doubled.videoTracks[1].clips.push_back(with_id(media_clip("x", 2, 1), "c"));
  Project empty = base;
  empty.videoTracks[0].clips.clear();

  struct Case {
    const char* name;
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

TEST_F(ApplyOpsTest, ValidateAddsMissingMediaFiles) {
  EXPECT_EQ(reply(ServiceOperation::validate, ""),
            R"({"issues":[{"message":"Media file /media/a.mov is missing and 2 clip(s) use it.",)"
            R"("objectID":"med_a","severity":"error"}],"ok":false,"revision":1})");

  Project unplayed = starting_project();
  unplayed.videoTracks[0].clips.clear();
  open(true, unplayed);
  EXPECT_EQ(reply(ServiceOperation::validate, "{}"),
            R"({"issues":[{"message":"Media file /media/a.mov is missing.",)"
            R"("objectID":"med_a","severity":"warning"}],"ok":true,"revision":1})");
}

}  // namespace
}  // namespace corvelin
