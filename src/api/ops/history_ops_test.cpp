/*
 * Drives undo, redo, history and watch through the service, mostly by comparing the JSON text of
 * the replies. The expected numbers rest on the project starting at revision 1 and on each added
 * track, undo and redo raising the revision by one. Reopening the session empties the
 * coordinator's own steps, which is how the tests reach the headless record.
 */
#include "api/ops/history_ops.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "api/ops/headless_history.h"
#include "api/testing/engine_fixture.h"

namespace corvelin {
namespace {

// NAME stands for both the track's name and the edit's label, so a step can be recognised by its
// label in the replies.
constexpr std::string_view add_track = R"({"commands":[{"addTrack":{"kind":"audio","name":"NAME"}}],"label":"NAME"})";

class HistoryOpsTest : public EngineFixture {
 protected:
  void add(const std::string& name) {
    std::string body(add_track);
    // Replaces one occurrence per pass until none is left, so `name` must not itself contain NAME,
    // or the loop would never end.
    for (std::size_t at; (at = body.find("NAME")) != std::string::npos;) body.replace(at, 4, name);
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_TRUE(call(ServiceOperation::apply, body).has_value());
  }
};

TEST_F(HistoryOpsTest, StepsThroughTheCoordinator) {
  add("One");
  add("Two");
  EXPECT_EQ(reply(ServiceOperation::undo, R"({"count":0})"), "badRequest: `count` must be 1 or more.");
  EXPECT_EQ(reply(ServiceOperation::undo, R"({"count":-1,"expectedRevision":99})"),
            "badRequest: `count` must be 1 or more.");
  // `rfind` at position 0 tests for a prefix, which leaves the rest of the message free to change.
  EXPECT_EQ(reply(ServiceOperation::undo, R"({"expectedRevision":2})").rfind("staleRevision: ", 0), 0u);
  // Two adds bring the project to revision 3. Three steps are asked for and two exist, so the undo
  // ends at revision 5 with a count of 2.
  EXPECT_EQ(reply(ServiceOperation::undo, R"({"count":3,"expectedRevision":3})"),
            R"({"action":"undo","author":"agent:bot","authors":["agent:bot","agent:bot"],"count":2,"label":"One",)"
            R"("labels":["Two","One"],"revision":5})");
  EXPECT_EQ(reply(ServiceOperation::redo, "{}"),
            R"({"action":"redo","author":"agent:bot","authors":["agent:bot"],"count":1,"label":"One",)"
            R"("labels":["One"],"revision":6})");
  // A label too short to carry the prefix comes back as it is.
  add("Undo");
  EXPECT_NE(reply(ServiceOperation::undo, "{}").find(R"("label":"Undo")"), std::string::npos);
}

TEST_F(HistoryOpsTest, FallsBackToTheRecordAcrossSessions) {
  add("One");
  reopen();  // a new headless session: the coordinator has nothing to undo
  const std::string recorded = reply(ServiceOperation::history, R"({"limit":1})");
  EXPECT_NE(recorded.find(R"("undo":[{"author":"agent:bot","label":"One"}])"), std::string::npos) << recorded;
  // Subscribed before the undo, so that its event can't be missed.
  auto events = service_->events().subscribe();
  EXPECT_EQ(reply(ServiceOperation::undo, "{}"),
            R"({"action":"undo","author":"agent:bot","authors":["agent:bot"],"count":1,"label":"One",)"
            R"("labels":["One"],"revision":3})");
  EXPECT_EQ(project().audioTracks.size(), starting_project().audioTracks.size());
  // One event, announced as the undo it is.
  const auto event = events.receive_for(1);
  ASSERT_TRUE(event.value.has_value());
  EXPECT_EQ(event.value->kind, ServiceEventKind::undo);
  EXPECT_EQ(event.value->label, "One");
  EXPECT_EQ(event.value->author, "agent:bot");
  // The short wait shows that the reload behind this undo does not announce a second change of its
  // own.
  EXPECT_FALSE(events.receive_for(0.05).value.has_value());

  EXPECT_EQ(reply(ServiceOperation::undo, "{}"), "nothingToUndo: Nothing to undo.");
  // The record holds one step to redo, so a count of 2 gives 1 and no error.
  EXPECT_NE(reply(ServiceOperation::redo, R"({"count":2})").find(R"("count":1,)"), std::string::npos);
  EXPECT_EQ(project().audioTracks.size(), starting_project().audioTracks.size() + 1);
  EXPECT_EQ(reply(ServiceOperation::redo, "{}"), "nothingToRedo: Nothing to redo.");
}

// The record lives beside the project where its folder now is, as saves do: a folder renamed under a headless
// service is not made again at its old place, and a later session there undoes the latest steps.
TEST_F(HistoryOpsTest, TheRecordFollowsAMovedProject) {
  const std::filesystem::path moved = dir_.native() + "-moved";
  // Clears what an interrupted run may have left, because a folder can't be renamed onto one that
  // has content.
  std::filesystem::remove_all(moved);
  std::filesystem::rename(dir_, moved);
  add("One");
  add("Two");
  EXPECT_FALSE(std::filesystem::exists(dir_)) << "the old folder made again";
  EXPECT_EQ(HeadlessHistory::for_project(moved / "p.vantle").undo_entries(revision()).size(), 2u);

  close();
  // The next session has to open the project at its new place, where the record now lies.
  file_ = moved / "p.vantle";
  reopen();
  EXPECT_NE(reply(ServiceOperation::undo, "{}").find(R"("label":"Two")"), std::string::npos);
  close();
  // Renamed back after closing, since `dir_` still names the old place.
  std::filesystem::rename(moved, dir_);
}

TEST_F(HistoryOpsTest, HistoryReadsStepsEventsAndRecords) {
  add("One");
  add("Two");
  ASSERT_TRUE(call(ServiceOperation::undo, "{}").has_value());
  const std::string all = reply(ServiceOperation::history, "{}");
  EXPECT_NE(all.find(R"("undo":[{"author":"agent:bot","label":"One"}])"), std::string::npos) << all;
  EXPECT_NE(all.find(R"("redo":"Two")"), std::string::npos) << all;
  EXPECT_NE(all.find(R"("edits":[)"), std::string::npos) << all;
  // A limit of 0 empties the lists, but redo is a single label and stays. Revision 4 comes from
  // two adds and one undo.
  EXPECT_EQ(reply(ServiceOperation::history, R"({"limit":0})"), R"({"events":[],"redo":"Two","revision":4,"undo":[]})");
  EXPECT_EQ(reply(ServiceOperation::history, R"({"limit":-3})"), reply(ServiceOperation::history, R"({"limit":0})"));

  // The coordinator's undo moved the project on without the record: a new session finds no steps.
  reopen();
  const std::string lapsed = reply(ServiceOperation::history, R"({"limit":1})");
  EXPECT_NE(lapsed.find(R"("undo":[])"), std::string::npos) << lapsed;
  EXPECT_EQ(lapsed.find(R"("redo")"), std::string::npos) << lapsed;
}

TEST_F(HistoryOpsTest, WatchAnswersAtOnceOrAfterItsTimeOut) {
  add("One");
  // The project is already at 2, above the 1 given, so the answer comes without using the 30
  // seconds.
  EXPECT_EQ(reply(ServiceOperation::watch, R"({"revision":1,"timeout":30})").rfind(R"({"changed":true,"events":[{)", 0),
            0u);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(reply(ServiceOperation::watch, R"({"timeout":0})"),
            R"({"changed":false,"events":[],"jobs":[],"revision":2})");
  EXPECT_EQ(reply(ServiceOperation::watch, R"({"revision":2,"timeout":-5})"),
            R"({"changed":false,"events":[],"jobs":[],"revision":2})");
  // The bound lies well below the default wait of 30 seconds, so a zero or negative timeout taken
  // for the default would show up here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  // A change made while a watch waits ends the wait.
  std::thread later([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    add("Two");
  });
  // The 5000 is cut to 600 seconds, and the added track ends the wait long before that. If the add
  // came first, the base of 2 would still make the watch report it.
  const WatchResult woken = history_ops::watch(*service_, 2, 5000);
  // Joined before the assertion below, because leaving the test with a joinable thread would end
  // the whole process.
  later.join();
  EXPECT_TRUE(woken.changed);
  EXPECT_EQ(woken.revision, 3);
  ASSERT_EQ(woken.events.size(), 1u);
  EXPECT_EQ(woken.events[0].label, "Two");
}

}  // namespace
}  // namespace corvelin
