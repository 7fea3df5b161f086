#include "core/coordinator/project_coordinator.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/ids/ids.h"
#include "core/json/json_codec.h"
#include "core/model/clip.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

EditCommand add_track(std::string name) {
  AddTrackArgs args;
  args.kind = TrackKind::video;
  args.name = std::move(name);
  return EditCommand{args};
}
EditCommand failing(std::string track) { return EditCommand{RemoveTrackArgs{std::move(track)}}; }
EditCommand noting(std::string note) {
  AddMarkerArgs args;
  args.marker.name = std::move(note);
  return EditCommand{args};
}
EditCommand breaking_settings() { return EditCommand{UpdateSettingsArgs{}}; }
EditCommand linking(std::string clip) { return EditCommand{LinkArgs{{std::move(clip)}}}; }

EditBatch batch_of(std::vector<EditCommand> commands, std::string label = "Edit") {
  return EditBatch::create(std::move(label), std::move(commands));
}
// Takes the batch by value, as the two helpers below do, so calls can be nested and a batch that
// the caller keeps stays unchanged.
EditBatch keyed(EditBatch batch, std::string key) {
  batch.idempotencyKey = std::move(key);
  return batch;
}
EditBatch expecting(EditBatch batch, std::int64_t revision) {
  batch.expectedRevision = revision;
  return batch;
}
EditBatch by(EditBatch batch, std::string author) {
  batch.author = std::move(author);
  return batch;
}
// Author and label must both equal the coordinator's constants for the revision to count as
// background discovery. The batch holds no commands, so it moves the revision on without altering
// the project's content.
EditBatch found_media() {
  return by(batch_of({}, std::string(ProjectCoordinator::background_label)),
            std::string(ProjectCoordinator::background_author));
}

// A clip alone in its link group: the validator warns about it, naming the clip.
Clip lone_linked(const std::string& id, int at_second) {
  // The clip lasts one second, so clips placed at different whole seconds do not overlap.
  Clip clip = Clip::create(ClipContent::solid(RGBA{}), Time{at_second * Time::per_second}, Time{Time::per_second});
  clip.id = id;
  // The group is named after the clip, so two clips made here with different identifiers never
  // share a group. For `clip_new` the group is `lnk_clip_new`, which is the name the expected
  // warning carries.
  clip.linkGroup = "lnk_" + id;
  return clip;
}

// A small set of operations standing in for the edit dispatcher, one behaviour per command kind:
//   addTrack      adds a video track with a new identifier, which it reports as created;
//   removeTrack   fails with the error set in `failure` (NotFound naming the track by default);
//   addMarker     adds a note with the marker's name;
//   updateSettings leaves a canvas the validator refuses;
//   link          puts a clip alone in its link group on the first video track (a validator warning);
//   anything else succeeds without a change.
// Every command it receives is kept in `received`.
struct StandIn {
  // Stays in force until a test replaces it; a failing command does not use it up.
  std::optional<EditError> failure;
  std::vector<EditCommand> received;

  Result<void, EditError> operator()(const EditCommand& command, Project& project, EditContext& context) {
    // Recorded before the command is looked at, so commands that go on to fail are counted too.
    received.push_back(command);
    if (const auto* add = std::get_if<AddTrackArgs>(&command.value)) {
      Track track;
      // Identifiers must come from the context: they are then drawn from the commit's seed in the
      // order the commands run, which is what lets a test work them out beforehand.
      track.id = context.make_id("trk");
      track.name = add->name.value_or("Track");
      project.videoTracks.push_back(track);
      context.created_ids.push_back(track.id);
      return {};
    }
    if (const auto* remove = std::get_if<RemoveTrackArgs>(&command.value)) {
      return unexpected(failure.value_or(EditError::not_found(fmt::format("No track {}.", remove->trackID))));
    }
    if (const auto* marker = std::get_if<AddMarkerArgs>(&command.value)) {
      // The note travels as a warning of the commit and leaves the project untouched.
      context.warn(marker->marker.name);
      return {};
    }
    if (std::holds_alternative<UpdateSettingsArgs>(command.value)) {
      // The command itself succeeds, so the refusal comes from the validation of the finished
      // working copy and not from the dispatcher.
      project.settings.width = 0;
      return {};
    }
    if (const auto* link = std::get_if<LinkArgs>(&command.value)) {
      // Needs at least one video track, which `starting_project` provides; `front()` on an empty
      // list would be undefined.
      auto& clips = project.videoTracks.front().clips;
      // The number of clips serves as the start second. The base track already has one clip at
      // second 0, so the first clip added starts at second 1, just where the old one ends.
      clips.push_back(lone_linked(link->clipIDs.front(), static_cast<int>(clips.size())));
      return {};
    }
    return {};
  }
};

// A project with one video track holding a clip the validator already warns about.
Project starting_project() {
  // The warning about `clip_old` is there before any commit, so a commit that reported every
  // finding instead of only the new ones would show it in its result.
  Project project = Project::create("Test");
  Track track;
  track.id = "trk_base";
  track.name = "Base";
  track.clips.push_back(lone_linked("clip_old", 0));
  project.videoTracks.push_back(track);
  return project;
}

// The fixture's first step makes revision 11, and the journal entries after 10 are exactly the
// steps of the test.
constexpr std::int64_t kStart = 10;

class CoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name keep tests that run at the same time in different processes
    // out of each other's directories.
    dir_ = fs::temp_directory_path() /
           fmt::format("corvelin-coordinator-{}-{}-{}", ::getpid(), info->test_suite_name(), info->name());
    // A run that ended before `TearDown` may have left a directory of the same name, whose journal
    // lines would be counted as this test's.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    journal_ = ProjectJournal::create(dir_ / "test.journal.jsonl", [](std::string_view) {});
    // The lambda reaches `stand_in_` through `this`, so a test can set `failure` or read
    // `received` while the coordinator is using it.
    coordinator_.emplace(starting_project(), kStart, *journal_,
                         [this](const EditCommand& c, Project& p, EditContext& x) { return stand_in_(c, p, x); });
    // Takes observer id 0, so the first observer a test registers gets id 1.
    coordinator_->observe([this](const ChangeEvent& event) { events_.push_back(event); });
  }
  void TearDown() override {
    // The coordinator goes first because it holds a journal whose file lies in the directory
    // removed next.
    coordinator_.reset();
    fs::remove_all(dir_);
  }

  ProjectCoordinator& coordinator() { return *coordinator_; }
  std::vector<JournalEntry> journal_entries() const { return journal_->entries_after(kStart); }

  // Everything a refusal must leave as it was.
  struct State {
    // Compared by address, not by content: a refusal that swapped in an equal copy would be
    // noticed.
    std::shared_ptr<const Project> project;
    std::int64_t revision = 0;
    std::size_t undo = 0;
    std::size_t redo = 0;
    std::size_t journal = 0;
    std::size_t events = 0;
    std::set<std::int64_t> background;
    friend bool operator==(const State&, const State&) = default;
  };
  // The history limit of 1000 lies above the 500 entries the undo stack can hold, so the size is
  // that of the whole stack.
  State state() {
    const auto snapshot = coordinator().snapshot();
    return State{snapshot.project,         snapshot.revision, coordinator().history(1000).size(),  count_redo(),
                 journal_entries().size(), events_.size(),    coordinator().background_revisions()};
  }
  // The tests only learn whether there is a step to redo, not how many, so this is 0 or 1.
  std::size_t count_redo() { return coordinator().next_steps().redo ? 1 : 0; }

  fs::path dir_;
  std::optional<ProjectJournal> journal_;
  StandIn stand_in_;
  // Optional because the coordinator has no default constructor and cannot be assigned; `SetUp`
  // builds it in place.
  std::optional<ProjectCoordinator> coordinator_;
  std::vector<ChangeEvent> events_;
};

// One batch with two new tracks, a repeated note and a new validator warning is followed into the
// result, the snapshot, the undo stack, the journal and the event.
TEST_F(CoordinatorTest, CommitMakesTheCopyLiveAndRecordsTheStepEverywhere) {
  coordinator().set_next_seed(42);
  const auto before = coordinator().snapshot().project;

  auto batch = keyed(batch_of({noting("first note"), add_track("A"), linking("clip_new"), noting("first note"),
                               add_track("B"), noting("second note")},
                              "Build"),
                     "key-1");
  const auto result = coordinator().apply(batch);
  ASSERT_TRUE(result.has_value()) << result.error().to_string();

  // Draws the expected identifiers from the same seed. Each call moves `state` on, so the first
  // result belongs to track A and the second to track B; the commands between them draw nothing.
  std::uint64_t state = 42;
  const std::string first = ids::make_using("trk", state);
  const std::string second = ids::make_using("trk", state);
  EXPECT_EQ(*result, (CommitResult{"Build",
                                   "user",
                                   {first, second},
                                   // the commands' notes (once each), then only the validator's new warnings
                                   {"first note", "second note", "Link group lnk_clip_new has only one clip."},
                                   kStart + 1}));
  // The preset seed serves one commit. Left in place, it would give the next commit the same
  // identifiers.
  EXPECT_FALSE(coordinator().next_seed());

  const auto now = coordinator().snapshot();
  EXPECT_EQ(now.revision, kStart + 1);
  // The base track plus A and B; the linked clip went into the base track and adds none.
  EXPECT_EQ(now.project->videoTracks.size(), 3u);
  EXPECT_EQ(before->videoTracks.size(), 1u);  // the old snapshot never changes

  ASSERT_EQ(coordinator().undo_steps(10).size(), 1u);
  // Compares pointers: the undo entry must hold the very snapshot that was live, not a copy of it.
  EXPECT_EQ(coordinator().undo_steps(10)[0].before, before);
  EXPECT_EQ(coordinator().undo_steps(10)[0].after, now.project);

  const auto entries = journal_entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].revision, kStart + 1);
  // The seed is journalled beside the batch, since a replay without it would give the new tracks
  // other identifiers.
  EXPECT_EQ(entries[0].seed, std::optional<std::uint64_t>(42));
  EXPECT_EQ(entries[0].batch, std::optional<EditBatch>(batch));
  // A commit is journalled as its commands; whole projects are written for undo, redo and reload.
  EXPECT_FALSE(entries[0].snapshot);

  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].kind, ChangeKind::edit);
  EXPECT_EQ(events_[0].before, before);
  EXPECT_EQ(events_[0].after, now.project);
  EXPECT_EQ(events_[0].label, "Build");
  EXPECT_EQ(events_[0].author, "user");
  EXPECT_EQ(events_[0].revision, kStart + 1);
}

// The first commit makes 11, the undo 12 and the empty batch 13. The undo has already taken
// "First" off the undo stack, so "Nothing" is the only step left on it.
TEST_F(CoordinatorTest, AnEmptyBatchCommitsAndEmptiesTheRedoStack) {
  ASSERT_TRUE(coordinator().apply(batch_of({add_track("A")}, "First")));
  ASSERT_TRUE(coordinator().undo());
  ASSERT_TRUE(coordinator().next_steps().redo);

  const auto result = coordinator().apply(batch_of({}, "Nothing"));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, (CommitResult{"Nothing", "user", {}, {}, kStart + 3}));
  EXPECT_EQ(coordinator().history(10), (std::vector<Step>{{"Nothing", "user"}}));
  EXPECT_FALSE(coordinator().next_steps().redo);
  EXPECT_EQ(journal_entries().size(), 3u);
  EXPECT_EQ(events_.size(), 3u);
}

// Runs each kind of refusal against a coordinator that already has something on both stacks, in
// the journal and in the background record, and compares the whole state before and after.
TEST_F(CoordinatorTest, RefusalsLeaveEverythingAsItWas) {
  // Some history first, so that stacks and journal have something to keep.
  ASSERT_TRUE(coordinator().apply(batch_of({add_track("A")})));
  ASSERT_TRUE(coordinator().apply(found_media()));
  // Takes back the media discovery step, which leaves one step to undo and one to redo.
  ASSERT_TRUE(coordinator().undo());
  // 11 is the added track, 12 the media discovery and 13 the undo.
  const std::int64_t now = kStart + 3;

  struct Case {
    const char* what;
    EditBatch batch;
    EditError error;
    // True when the batch gets past the revision check. The seed is taken after that check, so a
    // batch refused for its revision leaves it for the next one.
    bool uses_seed;
  };
  // An error of a lone command comes back as it is; in a longer batch it is wrapped as invalid
  // with its place counted from 1, so a failure at index 1 of three reads "command 2 of 3". The
  // smallest 64-bit revision is among the cases because 13 minus that number does not fit the
  // type.
  const Case cases[] = {
      {"one failing command keeps its own error", batch_of({failing("trk_x")}), EditError::not_found("No track trk_x."),
       true},
      {"the second of three fails", batch_of({add_track("B"), failing("trk_y"), noting("n")}),
       EditError::invalid("command 2 of 3: Not found: No track trk_y."), true},
      {"the last of two fails", batch_of({noting("n"), failing("trk_z")}),
       EditError::invalid("command 2 of 2: Not found: No track trk_z."), true},
      {"the result does not validate", batch_of({add_track("B"), breaking_settings()}),
       EditError::invalid("Canvas size must be positive."), true},
      {"a future revision", expecting(batch_of({add_track("B")}), now + 1), EditError::changed(now + 1, now), false},
      {"a revision made by an ordinary edit", expecting(batch_of({add_track("B")}), kStart),
       EditError::changed(kStart, now), false},
      {"a far-off revision", expecting(batch_of({}), std::numeric_limits<std::int64_t>::min()),
       EditError::changed(std::numeric_limits<std::int64_t>::min(), now), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each case, as some of the cases use it up. It is not part of `State` and is
    // checked separately below.
    coordinator().set_next_seed(7);
    const State was = state();
    const auto result = coordinator().apply(keyed(c.batch, "refused"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(state(), was);
    EXPECT_EQ(coordinator().next_seed().has_value(), !c.uses_seed);
  }

  // Nothing was stored under the refused batches' key: sent again, the batch is checked and applied.
  const auto again = coordinator().apply(keyed(batch_of({add_track("C")}), "refused"));
  ASSERT_TRUE(again.has_value());
  // The number follows straight on from 13, so none of the refused batches used up a revision.
  EXPECT_EQ(again->revision, now + 1);
}

TEST(CoordinatorRevisions, TheLastRevisionRefusesTheNextStepInsteadOfRepeatingIt) {
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  // One below the largest value leaves room for exactly one commit; one more would overflow the
  // signed number.
  ProjectCoordinator coordinator(Project::create("Talk"), last - 1);
  const auto reached = coordinator.apply(batch_of({add_track("A")}));
  ASSERT_TRUE(reached.has_value());
  EXPECT_EQ(reached->revision, last);

  const auto refused = coordinator.apply(batch_of({add_track("B")}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EditError::invalid("The project has reached its highest revision number and cannot "
                                                "take further changes."));
  // There is a step on the undo stack, yet undo must do nothing, because it would need a new
  // revision as well.
  EXPECT_FALSE(coordinator.undo().has_value());
  EXPECT_EQ(coordinator.snapshot().revision, last);
  EXPECT_EQ(coordinator.snapshot().project->videoTracks.size(), 1u);
}

TEST_F(CoordinatorTest, ACustomFailureOfASingleCommandComesBackUnchanged) {
  const EditError chosen[] = {EditError::locked("Track Screen is locked."), EditError::overlap("Clips meet."),
                              EditError::not_implemented("later")};
  for (const EditError& error : chosen) {
    // Serves both batches of this round: the single command and the wrapped one.
    stand_in_.failure = error;
    const auto result = coordinator().apply(batch_of({failing("trk_x")}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), error);
    // Wrapped, the error keeps its own prefix.
    const auto wrapped = coordinator().apply(batch_of({failing("trk_x"), noting("n")}));
    ASSERT_FALSE(wrapped.has_value());
    EXPECT_EQ(wrapped.error(), EditError::invalid("command 1 of 2: " + error.to_string()));
  }
}

TEST_F(CoordinatorTest, ARepeatedKeyReturnsTheStoredResultAndDoesNothingElse) {
  const auto first = coordinator().apply(keyed(batch_of({add_track("A")}, "Add"), "k"));
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(coordinator().apply(batch_of({add_track("B")})));
  const State was = state();
  // The count of dispatched commands is kept beside the state because a command that ran and
  // failed on the working copy would leave no trace in the state.
  const std::size_t dispatched = stand_in_.received.size();

  // Other commands, another label and a revision that is neither current nor background: still replayed.
  const auto second = coordinator().apply(expecting(keyed(batch_of({failing("trk_x")}, "Other"), "k"), kStart - 5));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(state(), was);
  EXPECT_EQ(stand_in_.received.size(), dispatched);

  // Keys match as exact text.
  const auto other = coordinator().apply(keyed(batch_of({add_track("C")}), "K"));
  ASSERT_TRUE(other.has_value());
  // 11 and 12 are the two commits above. The replay made no revision, so "K", taken as a new key,
  // makes 13.
  EXPECT_EQ(other->revision, kStart + 3);
}

TEST(CoordinatorRevisions, AStaleBatchPassesOnlyOverBackgroundMediaRevisions) {
  // Each case brings a coordinator from `start` to revision 12; a batch based on revision 10 follows.
  using Steps = std::function<void(ProjectCoordinator&)>;
  // A failed assertion here leaves only the lambda and not the test; the check that the revision
  // is 12 then stops a case whose steps did not all succeed.
  const auto background = [](ProjectCoordinator& c) { ASSERT_TRUE(c.apply(found_media())); };
  struct Case {
    const char* what;
    std::int64_t start;
    Steps steps;
    bool accepted;
  };
  const Case cases[] = {
      {"both by media discovery", 10,
       [&](ProjectCoordinator& c) {
         background(c);
         background(c);
       },
       true},
      {"one by another author", 10,
       [&](ProjectCoordinator& c) {
         // The label is right and the author is not, so the label alone must not make a revision
         // background.
         background(c);
         ASSERT_TRUE(c.apply(by(batch_of({}, "Found new media"), "user")));
       },
       false},
      {"one with another label", 10,
       [&](ProjectCoordinator& c) {
         // Differs from the real label by one capital letter: the label has to match exactly.
         ASSERT_TRUE(c.apply(by(batch_of({}, "Found new Media"), "system")));
         background(c);
       },
       false},
      {"one an undo", 10,
       [&](ProjectCoordinator& c) {
         const auto live = c.snapshot().project;
         // Puts a step on the undo stack without making a revision. A commit here would take 11
         // for itself and push the undo to 12, leaving no room for the background step.
         c.push_undo(UndoEntry{"Earlier", "user", live, live});
         ASSERT_TRUE(c.undo());
         background(c);
       },
       false},
      {"one a redo", 8,
       [&](ProjectCoordinator& c) {
         // From 8 the steps make 9, 10, 11 and 12. The batch is based on 10, so only the redo at
         // 11 and the discovery at 12 decide, and the redo does not count as background.
         background(c);
         ASSERT_TRUE(c.undo());
         ASSERT_TRUE(c.redo());  // 11: the background step again, but as a redo
         background(c);
       },
       false},
      {"one a reload", 10,
       [&](ProjectCoordinator& c) {
         background(c);
         c.reload(starting_project());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectCoordinator coordinator(starting_project(), c.start, std::nullopt, StandIn{});
    c.steps(coordinator);
    // Makes sure that exactly revisions 11 and 12 lie between the batch's base and the live
    // project.
    ASSERT_EQ(coordinator.revision(), 12);
    const auto result = coordinator.apply(expecting(batch_of({}), 10));
    if (c.accepted) {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->revision, 13);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), EditError::changed(10, 12));
    }
  }
}

// Both revisions since 10 are background, so a stale batch without media commands would pass; a
// command that touches media could clash with what discovery just changed.
TEST_F(CoordinatorTest, AStaleBatchThatChangesMediaIsRefusedEvenOverBackgroundRevisions) {
  ASSERT_TRUE(coordinator().apply(found_media()));
  ASSERT_TRUE(coordinator().apply(found_media()));
  const EditCommand media[] = {EditCommand{AddMediaArgs{}}, EditCommand{UpdateMediaArgs{}},
                               EditCommand{RemoveMediaArgs{}}};
  for (const EditCommand& command : media) {
    SCOPED_TRACE(command.name());
    // The media command stands second, behind a harmless one, so a check of the first command
    // alone would let the batch through.
    const auto result = coordinator().apply(expecting(batch_of({add_track("A"), command}), kStart));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), EditError::changed(kStart, kStart + 2));
  }
  // At the current revision the same batch goes through.
  EXPECT_TRUE(coordinator().apply(expecting(batch_of({EditCommand{AddMediaArgs{}}}), kStart + 2)));
}

TEST(CoordinatorRevisions, IsCurrent) {
  ProjectCoordinator coordinator(starting_project(), 0, std::nullopt, StandIn{});
  ASSERT_TRUE(coordinator.apply(batch_of({})));   // 1
  ASSERT_TRUE(coordinator.apply(found_media()));  // 2
  ASSERT_TRUE(coordinator.apply(found_media()));  // 3
  ASSERT_TRUE(coordinator.apply(batch_of({})));   // 4
  ASSERT_TRUE(coordinator.apply(found_media()));  // 5
  struct Case {
    // `now` is a plain argument and need not be the coordinator's own revision.
    std::int64_t expected, now;
    bool current;
  };
  // Background revisions are 2, 3 and 5. From 1 to 3 the revisions 2 and 3 count and both are
  // background; from 3 to 5 the ordinary 4 is in the way. Equal numbers are current even when no
  // such revision was made, and an expected revision ahead of `now` is not. The extreme values
  // must be answered without overflow and without stepping through every number between.
  const Case cases[] = {
      {5, 5, true},
      {4, 5, true},
      {3, 5, false},
      {1, 3, true},
      {0, 3, false},
      {6, 5, false},
      {2, 3, true},
      {9, 9, true},
      {-1, -1, true},
      {std::numeric_limits<std::int64_t>::min(), 5, false},
      {4, std::numeric_limits<std::int64_t>::max(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(coordinator.is_current(c.expected, c.now), c.current) << c.expected << " at " << c.now;
  }
}

TEST(CoordinatorRevisions, BackgroundRevisionsReachBack500) {
  ProjectCoordinator coordinator(starting_project(), 0, std::nullopt, StandIn{});
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(coordinator.apply(found_media()));
  const auto& kept = coordinator.background_revisions();
  // Of revisions 1 to 600 only those above 600 - 500 = 100 are remembered, which is 101 to 600.
  ASSERT_EQ(kept.size(), 500u);
  EXPECT_EQ(*kept.begin(), 101);
  EXPECT_EQ(*kept.rbegin(), 600);
  // A batch based on 100 needs 101 to 600, all of them remembered. Based on 99 it also needs 100,
  // which was background too but has been dropped, so it counts as stale.
  EXPECT_TRUE(coordinator.is_current(100, 600));
  EXPECT_FALSE(coordinator.is_current(99, 600));
}

// Walks through commit, undo, redo and two reloads, revisions 11 to 15, and then compares the
// events and the journal with that walk.
TEST_F(CoordinatorTest, UndoRedoAndReloadMoveTheRevisionOnAndAreJournalledAsSnapshots) {
  const auto original = coordinator().snapshot().project;
  ASSERT_TRUE(coordinator().apply(by(batch_of({add_track("A")}, "Add A"), "agent")));  // 11
  const auto edited = coordinator().snapshot().project;

  EXPECT_EQ(coordinator().next_steps().undo, (Step{"Add A", "agent"}));
  // The result's label carries the prefix "Undo ", while the event below keeps the plain label and
  // tells the direction by its kind.
  EXPECT_EQ(coordinator().undo(), (CommitResult{"Undo Add A", "agent", {}, {}, kStart + 2}));
  // The same object as before the edit is live again, not an equal copy.
  EXPECT_EQ(coordinator().snapshot().project, original);
  EXPECT_FALSE(coordinator().undo());  // nothing left: no revision, no event
  EXPECT_EQ(coordinator().next_steps().redo, (Step{"Add A", "agent"}));

  EXPECT_EQ(coordinator().redo(), (CommitResult{"Redo Add A", "agent", {}, {}, kStart + 3}));
  EXPECT_EQ(coordinator().snapshot().project, edited);
  EXPECT_FALSE(coordinator().redo());

  Project elsewhere = starting_project();
  elsewhere.name = "From elsewhere";
  coordinator().reload(elsewhere);                       // 14
  coordinator().reload(elsewhere, "Restore", "engine");  // 15
  EXPECT_EQ(coordinator().revision(), kStart + 5);
  // Compared by content, since `reload` takes a project by value and makes its own snapshot of it.
  EXPECT_EQ(*coordinator().snapshot().project, elsewhere);
  EXPECT_FALSE(coordinator().next_steps().undo);
  EXPECT_FALSE(coordinator().next_steps().redo);

  // The fields of an event that can be compared in one go; the projects are checked one by one by
  // address below.
  struct Seen {
    ChangeKind kind;
    std::string label, author;
    std::int64_t revision;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const auto& e : events_) seen.push_back({e.kind, e.label, e.author, e.revision});
  EXPECT_EQ(seen, (std::vector<Seen>{{ChangeKind::edit, "Add A", "agent", 11},
                                     {ChangeKind::undo, "Add A", "agent", 12},
                                     {ChangeKind::redo, "Add A", "agent", 13},
                                     {ChangeKind::reload, "Reload", "system", 14},
                                     {ChangeKind::reload, "Restore", "engine", 15}}));
  EXPECT_EQ(events_[1].before, edited);
  EXPECT_EQ(events_[1].after, original);
  EXPECT_EQ(events_[2].after, edited);
  EXPECT_EQ(events_[3].before, edited);

  const auto entries = journal_entries();
  ASSERT_EQ(entries.size(), 5u);
  std::vector<std::optional<std::string>> reasons;
  for (const auto& entry : entries) reasons.push_back(entry.reason);
  // The commit has no reason, as its batch speaks for itself. Both reloads say "reload": the label
  // "Restore" reaches the event but not the reason.
  EXPECT_EQ(reasons,
            (std::vector<std::optional<std::string>>{std::nullopt, "undo Add A", "redo Add A", "reload", "reload"}));
  // Content is compared here because the entries were read back from the file and are new objects.
  EXPECT_EQ(entries[1].snapshot, std::optional<Project>(*original));
  EXPECT_EQ(entries[2].snapshot, std::optional<Project>(*edited));
  EXPECT_EQ(entries[4].snapshot, std::optional<Project>(elsewhere));
}

// 501 commits against a limit of 500 push out exactly one entry, that of "Step 0".
TEST(CoordinatorUndo, TheUndoStackKeepsTheNewest500Steps) {
  ProjectCoordinator coordinator(starting_project(), 0, std::nullopt, StandIn{});
  std::shared_ptr<const Project> after_first;
  for (int i = 0; i <= 500; ++i) {
    ASSERT_TRUE(coordinator.apply(batch_of({add_track("T")}, fmt::format("Step {}", i))));
    // Keeps the project that "Step 0" produced, which is the `before` side of the oldest entry
    // left at the end.
    if (i == 0) after_first = coordinator.snapshot().project;
  }
  const auto steps = coordinator.history(1000);
  ASSERT_EQ(steps.size(), 500u);
  EXPECT_EQ(steps.front().label, "Step 500");
  EXPECT_EQ(steps.back().label, "Step 1");
  EXPECT_EQ(coordinator.history(2), (std::vector<Step>{{"Step 500", "user"}, {"Step 499", "user"}}));
  EXPECT_EQ(coordinator.undo_steps(3).size(), 3u);

  for (int i = 0; i < 500; ++i) ASSERT_TRUE(coordinator.undo());
  EXPECT_FALSE(coordinator.undo());
  EXPECT_EQ(coordinator.history(1000).size(), 0u);
  // The first step can no longer be undone: its result is as far back as undo goes.
  EXPECT_EQ(coordinator.snapshot().project, after_first);
}

TEST_F(CoordinatorTest, ObserversAreCalledInIdOrderUntilRemoved) {
  std::vector<std::string> calls;
  const auto a = coordinator().observe([&](const ChangeEvent&) { calls.push_back("a"); });
  const auto b = coordinator().observe([&](const ChangeEvent&) { calls.push_back("b"); });
  const auto c = coordinator().observe([&](const ChangeEvent&) { calls.push_back("c"); });
  EXPECT_EQ((std::vector<std::uint64_t>{a, b, c}), (std::vector<std::uint64_t>{1, 2, 3}));  // 0 is the fixture's

  ASSERT_TRUE(coordinator().apply(batch_of({})));
  ASSERT_TRUE(coordinator().undo());
  coordinator().remove_observer(b);
  coordinator().remove_observer(b);   // already gone
  coordinator().remove_observer(99);  // never there
  ASSERT_TRUE(coordinator().redo());
  coordinator().reload(starting_project());
  // The commit and the undo reach all three; after b is removed the redo and the reload reach a
  // and c, still in the order of their ids.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "a", "b", "c", "a", "c", "a", "c"}));

  // Ids are not reused after a removal.
  EXPECT_EQ(coordinator().observe([](const ChangeEvent&) {}), 4u);
}

// No map at all means the measurements are still to be filled in; an empty map counts as given.
EditCommand normalize(std::optional<std::map<std::string, MeasuredSound>> measured = std::nullopt) {
  return EditCommand{NormalizeSpeechArgs{std::move(measured)}};
}

TEST_F(CoordinatorTest, TheLoudnessProviderIsAskedOncePerBatchAndOnlyWhenNeeded) {
  int calls = 0;
  const std::map<std::string, MeasuredSound> measured{{"med_a", MeasuredSound{-20, -3}}};
  const std::map<std::string, MeasuredSound> given{{"med_b", MeasuredSound{-16, -1}}};

  // Without a provider the command stays without measurements.
  ASSERT_TRUE(coordinator().apply(batch_of({normalize()})));
  EXPECT_EQ(stand_in_.received.back(), normalize());

  // A bare address is enough, as the coordinator keeps the live project alive. It holds good for
  // the one call expected of this provider; the commit that asks makes another project live.
  const Project* live = coordinator().snapshot().project.get();
  coordinator().set_loudness_provider([&](const Project& project) {
    ++calls;
    EXPECT_EQ(&project, live);  // asked about the live project, before any command ran
    return measured;
  });
  stand_in_.received.clear();
  ASSERT_TRUE(coordinator().apply(batch_of({normalize(), add_track("A"), normalize(given), normalize()})));
  EXPECT_EQ(calls, 1);
  // The first and last command share the answer of a single call, and the third keeps the
  // measurements it came with.
  EXPECT_EQ(stand_in_.received,
            (std::vector<EditCommand>{normalize(measured), add_track("A"), normalize(given), normalize(measured)}));
  // The journal holds the batch as filled, so a replay needs no provider.
  EXPECT_EQ(
      journal_entries().back().batch,
      std::optional<EditBatch>(batch_of({normalize(measured), add_track("A"), normalize(given), normalize(measured)})));

  // Each loudness command already has its measurements, so the count stays at 1.
  ASSERT_TRUE(coordinator().apply(batch_of({normalize(given), add_track("B")})));
  EXPECT_EQ(calls, 1);

  // An empty answer is still an answer.
  coordinator().set_loudness_provider([&](const Project&) {
    ++calls;
    return std::map<std::string, MeasuredSound>{};
  });
  stand_in_.received.clear();
  ASSERT_TRUE(coordinator().apply(batch_of({normalize()})));
  EXPECT_EQ(calls, 2);
  // The command must arrive with an empty map rather than none, so the operation can tell
  // "measured, nothing found" from "not measured".
  EXPECT_EQ(stand_in_.received, (std::vector<EditCommand>{normalize(std::map<std::string, MeasuredSound>{})}));
}

Time seconds(int s) { return Time{s * Time::per_second}; }

// Without a range the command asks for one to be found from its words; with a range it must be
// left alone.
EditCommand zoom_to(std::string text, std::optional<TimeRange> range = std::nullopt) {
  ZoomToWordsArgs args;
  args.words = SpokenWords{std::move(text), std::nullopt};
  args.range = range;
  return EditCommand{args};
}
// Has a third state that `zoom_to` lacks: neither words nor range, in which case there is nothing
// to search for.
EditCommand preset(std::optional<std::string> words, std::optional<TimeRange> range = std::nullopt) {
  ApplyLayoutPresetArgs args;
  args.preset = "split";
  if (words) args.words = SpokenWords{std::move(*words), std::nullopt};
  args.range = range;
  return EditCommand{args};
}

TEST_F(CoordinatorTest, WordRangesAreFoundFromOneCallOfTheWordsProvider) {
  int calls = 0;
  coordinator().set_words_provider([&](const Project&) {
    ++calls;
    // Four words of one second each, with punctuation, a capital and a curly apostrophe in UTF-8
    // as a transcript may have them. The escape `\x99` ends before the "s" only because "s" is no
    // hex digit; a letter from a to f there would be read as part of it.
    return std::vector<TimedWord>{{"So,", seconds(0), seconds(1)},
                                  {"here\xE2\x80\x99s", seconds(1), seconds(2)},
                                  {"the", seconds(2), seconds(3)},
                                  {"thing.", seconds(3), seconds(4)}};
  });
  // Lies after the last word, so it cannot be mistaken for a range found from the words.
  const TimeRange given{seconds(7), seconds(1)};

  // Nothing to find: a range already given, a preset without words.
  const auto untouched = batch_of({zoom_to("the thing", given), preset(std::nullopt), preset("so", given)});
  EXPECT_EQ(coordinator().finding_words(untouched), untouched);
  ASSERT_TRUE(coordinator().apply(untouched));
  // Neither filling the batch nor committing it asked the provider, since no command had words
  // without a range.
  EXPECT_EQ(calls, 0);

  const auto filled = coordinator().finding_words(
      batch_of({zoom_to("Here's the"), preset("the thing!"), zoom_to("not said"), zoom_to("so", given)}));
  EXPECT_EQ(calls, 1);
  // A range is a start and a length: "Here's the" covers seconds 1 to 3 and becomes {1, 2}, "the
  // thing!" covers 2 to 4 and becomes {2, 2}. Case, punctuation and the form of the apostrophe do
  // not matter. Words that are not found leave their command without a range instead of failing.
  EXPECT_EQ(filled, batch_of({zoom_to("Here's the", TimeRange{seconds(1), seconds(2)}),
                              preset("the thing!", TimeRange{seconds(2), seconds(2)}), zoom_to("not said"),
                              zoom_to("so", given)}));

  // A commit fills the batch the same way before its commands run.
  stand_in_.received.clear();
  ASSERT_TRUE(coordinator().apply(batch_of({zoom_to("So"), zoom_to("thing")})));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(stand_in_.received, (std::vector<EditCommand>{zoom_to("So", TimeRange{seconds(0), seconds(1)}),
                                                          zoom_to("thing", TimeRange{seconds(3), seconds(1)})}));
}

TEST(CoordinatorWords, WithoutAProviderTheBatchIsUnchanged) {
  ProjectCoordinator coordinator(starting_project(), 0, std::nullopt, StandIn{});
  const auto batch = batch_of({zoom_to("anything"), preset("words")});
  EXPECT_EQ(coordinator.finding_words(batch), batch);
}

// The constructor without a dispatcher commits through the real edit operations, so this ties the
// coordinator to them: identifiers, placing of tracks and error texts.
TEST(CoordinatorWithEditOperations, CommitsARealBatch) {
  ProjectCoordinator coordinator(Project::standard("Real"), 3);
  coordinator.set_next_seed(99);
  AddTrackArgs music;
  music.kind = TrackKind::audio;
  music.name = "Music 2";
  const auto result = coordinator.apply(batch_of({EditCommand{music}, add_track("Overlay")}, "Add tracks"));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();

  // Both tracks draw from one sequence although they land in different lists: the music track
  // comes first because its command does.
  std::uint64_t state = 99;
  const std::string first = ids::make_using("trk", state);
  const std::string second = ids::make_using("trk", state);
  EXPECT_EQ(result->created_ids, (std::vector<std::string>{first, second}));
  EXPECT_EQ(result->revision, 4);
  const auto live = coordinator.snapshot().project;
  ASSERT_NE(live->track(first), nullptr);
  EXPECT_EQ(live->track(first)->name, "Music 2");
  EXPECT_EQ(live->audioTracks.back().id, first);
  EXPECT_EQ(live->videoTracks.back().id, second);

  // The operations' own refusal comes back unchanged for a single command, wrapped for several.
  const auto missing = coordinator.apply(batch_of({failing("trk_none")}));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), EditError::not_found("track trk_none"));
  const auto wrapped = coordinator.apply(batch_of({add_track("X"), failing("trk_none")}));
  ASSERT_FALSE(wrapped.has_value());
  EXPECT_EQ(wrapped.error(), EditError::invalid("command 2 of 2: Not found: track trk_none"));
  // The track "X" was already added to the working copy when the second command failed; the live
  // project is still the same object because that copy was dropped.
  EXPECT_EQ(coordinator.snapshot().project, live);
}

TEST(CoordinatorWithEditOperations, TheJournalReplaysCommitsToTheSameProject) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("corvelin-coordinator-{}-replay", ::getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  const ProjectJournal journal = ProjectJournal::create(dir / "replay.journal.jsonl", [](std::string_view) {});
  const Project start = Project::standard("Replayed");

  // No preset seed: the identifiers come from a random seed, which only the journal remembers.
  ProjectCoordinator coordinator(start, 5, journal);
  ASSERT_TRUE(coordinator.apply(batch_of({add_track("Overlay")}, "Add")));
  ASSERT_TRUE(coordinator.apply(batch_of({add_track("Second"), add_track("Third")}, "Add two")));
  // Puts a whole project into the journal between batches, so the recovery has to pass through
  // both sorts of entry: commits at 6 and 7, a snapshot at 8, a commit at 9.
  ASSERT_TRUE(coordinator.undo());
  ASSERT_TRUE(coordinator.apply(batch_of({add_track("Instead")}, "Add instead")));
  const auto live = coordinator.snapshot();

  // Starts from the same project and revision as the coordinator did; the entries only describe
  // what happened after that.
  const auto recovered = journal.recover(start, 5);
  ASSERT_TRUE(recovered.has_value());
  EXPECT_EQ(recovered->revision, live.revision);
  EXPECT_EQ(recovered->project, *live.project);
  fs::remove_all(dir);
}

// Several threads commit, undo and redo through one coordinator whose owner settles the steps after releasing
// its mutex, as a session does. Every observer call must come outside that mutex, after the step's journal line
// is on the disk, in revision order; and each step must have been told before its thread sees it acknowledged.
TEST(CoordinatorWithEditOperations, AHeldStepIsToldAfterItsLineIsOnTheDiskInRevisionOrder) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("corvelin-coordinator-{}-held", ::getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  const ProjectJournal journal = ProjectJournal::create(dir / "held.journal.jsonl", [](std::string_view) {});
  constexpr int threads = 4;
  constexpr int steps_each = 30;

  // Each step writes one line to the fresh journal, so the step making revision r wrote line r.
  ProjectCoordinator coordinator(Project::standard("Held"), 0, journal);
  // Called before a thread starts, so that every step of the test is held for `settle`.
  const std::shared_ptr<ChangeAnnouncer> announcer = coordinator.defer_journal_sync();
  std::mutex owner;
  // One flag per thread. The observer runs on the thread that called, so it reads whether that
  // same thread is inside the owner's mutex, whatever the others are doing.
  static thread_local bool holding_owner = false;

  struct Told {
    std::int64_t revision = 0;
    // How many journal lines were on the disk at the moment the observer was called.
    ProjectJournal::LineNumber synced = 0;
    bool inside_owner = false;
  };
  std::mutex told_mutex;
  std::vector<Told> told;
  coordinator.observe([&](const ChangeEvent& event) {
    // Filled in before the lock is taken: lines flushed while waiting for `told_mutex` would
    // otherwise hide an event that came too early.
    const Told seen{event.revision, journal.synced_lines(), holding_owner};
    std::lock_guard lock(told_mutex);
    told.push_back(seen);
  });

  std::vector<std::thread> committers;
  for (int t = 0; t < threads; ++t) {
    committers.emplace_back([&, t] {
      for (int i = 0; i < steps_each; ++i) {
        std::optional<std::int64_t> revision;
        {
          std::lock_guard lock(owner);
          holding_owner = true;
          // Out of five rounds, three commit, one undoes and one redoes. A commit by another
          // thread can empty the redo stack in between, so a redo may find nothing and leave
          // `revision` unset.
          if (i % 5 == 3) {
            if (auto undone = coordinator.undo()) revision = undone->revision;
          } else if (i % 5 == 4) {
            if (auto redone = coordinator.redo()) revision = redone->revision;
          } else if (auto committed = coordinator.apply(batch_of({add_track(fmt::format("T{}-{}", t, i))}))) {
            revision = committed->revision;
          }
          holding_owner = false;
        }
        // Stands outside the block so that the owner's mutex is already released; the observers
        // would otherwise be called inside it.
        announcer->settle();
        if (!revision) continue;
        std::lock_guard lock(told_mutex);
        // Once `settle` has returned, this thread's step must have been told, whether this thread
        // or another one did the telling.
        EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const Told& seen) { return seen.revision == *revision; }))
            << "revision " << *revision << " acknowledged before it was told";
      }
    });
  }
  for (std::thread& committer : committers) committer.join();

  const std::int64_t last = coordinator.revision();
  // The project started at revision 0, so the last revision equals the number of steps. Together
  // with the order checked below this means each step was told exactly once. Reading `told`
  // without its mutex is fine here, as all threads have been joined.
  ASSERT_EQ(told.size(), static_cast<std::size_t>(last));
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].revision, static_cast<std::int64_t>(i) + 1) << "told out of order at " << i;
    EXPECT_GE(told[i].synced, static_cast<ProjectJournal::LineNumber>(told[i].revision))
        << "revision " << told[i].revision << " told before its line was on the disk";
    EXPECT_FALSE(told[i].inside_owner) << "revision " << told[i].revision << " told inside the owner's mutex";
  }
  fs::remove_all(dir);
}

// The same owner in a child process, its steps also published by an observer (as the API's event stream
// does), killed part way: every step acknowledged or published must be in the journal and replay, and the
// published ones came out in revision order.
TEST(CoordinatorWithEditOperations, AKillAfterAnAcknowledgedGroupCommitLosesNothing) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("corvelin-coordinator-{}-kill", ::getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "kill.journal.jsonl";
  const Project start = Project::standard("Killed");
  constexpr int threads = 4;
  constexpr int acknowledged_before_kill = 40;
  // A message on the pipe: whether the step was acknowledged (1) or published (0), and its revision.
  using Message = std::array<std::int64_t, 2>;

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // Forked before this test starts any thread, and the child ends by signal or `_exit`, so it does
  // not go on into the rest of the test run.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    const auto send = [&](std::int64_t acknowledged, std::int64_t revision) {
      const Message message{acknowledged, revision};
      // A message is 16 bytes, and POSIX keeps pipe writes of up to at least 512 bytes whole, so
      // messages from different threads cannot mix. A short or failed write ends the child with
      // status 3.
      if (::write(pipe_ends[1], message.data(), sizeof message) != sizeof message) ::_exit(3);
    };
    const ProjectJournal journal = ProjectJournal::create(path, [](std::string_view) {});
    ProjectCoordinator coordinator(start, 0, journal);
    const std::shared_ptr<ChangeAnnouncer> announcer = coordinator.defer_journal_sync();
    coordinator.observe([&](const ChangeEvent& event) { send(0, event.revision); });
    std::mutex owner;
    std::vector<std::thread> committers;
    for (int t = 0; t < threads; ++t) {
      committers.emplace_back([&, t] {
        // Runs without end: the child stops when the parent kills it or when a commit or a write
        // fails.
        for (int i = 0;; ++i) {
          std::int64_t revision = 0;
          {
            std::lock_guard lock(owner);
            auto committed = coordinator.apply(batch_of({add_track(fmt::format("T{}-{}", t, i))}));
            if (!committed) ::_exit(2);
            revision = committed->revision;
          }
          // Must come before the acknowledgement is sent. Until it returns, the step's line may be
          // written but not flushed.
          announcer->settle();
          send(1, revision);
        }
      });
    }
    for (std::thread& committer : committers) committer.join();
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::vector<std::int64_t> acknowledged;
  std::vector<std::int64_t> published;
  Message message{};
  // Ends when no process holds the write end any more. The parent has closed its own copy for that
  // reason; with it open, this read would wait for ever after the child's death.
  while (::read(pipe_ends[0], message.data(), sizeof message) == sizeof message) {
    (message[0] == 1 ? acknowledged : published).push_back(message[1]);
    // The equality sends the signal once, at the 40th acknowledgement. Reading then goes on,
    // because messages already in the pipe are promises the child made before it died.
    if (message[0] == 1 && acknowledged.size() == acknowledged_before_kill) ::kill(child, SIGKILL);
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that gave up by itself with status 2 or 3 is caught here instead of passing as killed.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_GE(acknowledged.size(), static_cast<std::size_t>(acknowledged_before_kill));
  // An acknowledged step was published first, inside `settle`, so there can be more published
  // steps than acknowledged ones but not fewer. It also means `published` is not empty when its
  // last element is read below.
  ASSERT_GE(published.size(), acknowledged.size());
  for (std::size_t i = 0; i < published.size(); ++i) EXPECT_EQ(published[i], static_cast<std::int64_t>(i) + 1);

  const ProjectJournal journal = ProjectJournal::create(path, [](std::string_view) {});
  std::set<std::int64_t> journalled;
  // Gathered in a set because the acknowledgements arrive in no fixed order across the threads.
  for (const JournalEntry& entry : journal.entries_after(0)) journalled.insert(entry.revision);
  for (std::int64_t acked : acknowledged) EXPECT_TRUE(journalled.contains(acked)) << acked;
  for (std::int64_t told : published) EXPECT_TRUE(journalled.contains(told)) << told;
  const auto recovered = journal.recover(start, 0);
  ASSERT_TRUE(recovered.has_value());
  // May be higher than the last published step: a line can reach the journal just before the kill,
  // with its event not yet sent.
  EXPECT_GE(recovered->revision, published.back());
  fs::remove_all(dir);
}

#ifndef NDEBUG
TEST(CoordinatorDeathTest, ObserversAndProvidersMustNotCallBack) {
  // GoogleTest then runs the test anew in a fresh process for each death check instead of only
  // forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ProjectCoordinator coordinator(starting_project(), 0, std::nullopt, StandIn{});
        coordinator.observe([&](const ChangeEvent&) { (void)coordinator.snapshot(); });
        (void)coordinator.apply(batch_of({}));
      },
      "called back into the project coordinator");
  // The provider is asked only because the batch has a loudness command without measurements; an
  // empty batch would not reach it.
  EXPECT_DEATH(
      {
        ProjectCoordinator coordinator(starting_project(), 0, std::nullopt, StandIn{});
        coordinator.set_loudness_provider([&](const Project&) {
          (void)coordinator.apply(batch_of({}));
          // There for the lambda's return type, as the nested `apply` stops the process first. The
          // comma inside the map type does not split the macro's arguments because it stands
          // within the parentheses of the `set_loudness_provider` call.
          return std::map<std::string, MeasuredSound>{};
        });
        (void)coordinator.apply(batch_of({normalize()}));
      },
      "called back into the project coordinator");
}
#endif

}  // namespace
}  // namespace corvelin
