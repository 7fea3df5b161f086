/*
 * Drives a TranscriptPane through checks, reads, selections, presses, previews and cuts, and
 * compares the words, labels and messages it ends up with. Tests that edit go through Room, which
 * hands the pane one finished check, reads the coordinator's project into it and reads again after
 * each successful commit. A cut changes nothing by itself: it yields a batch, a message or
 * nothing, and the test commits the batch. The expected numbers rest on a ten-second project in
 * which "two", "three" and "four" begin at 2, 3 and 4 s.
 */
#include "app/transcript/pane.h"

#include <gtest/gtest.h>

#include "app/transcript/captions.h"
#include "app/transcript/testing/transcript_fixture.h"
#include "core/coordinator/project_coordinator.h"

namespace corvelin::app::transcript {
namespace {

using namespace fixture;
using test_timeline::video;

// The four words through a recording split seamlessly at 2.6 s: "one", "two" in c1, "three", "four" in c2.
Project split() { return on_mic({mic_clip("c1", 0, 2.6), mic_clip("c2", 2.6, 7.4, 2.6)}); }

// The result of a check that found med_a finished. The waveform flag is true, so a pane that takes
// this records med_a as needing no second delivery.
Check delivered_check() {
  Check c;
  c.states.emplace_back("med_a", MediaAnalysisResultState{MediaAnalysisResultState::Ready{}});
  c.transcripts.push_back(Delivery{"med_a", four_words(), true});
  c.installed = true;
  return c;
}

// A pane following a real coordinator: it commits batches and reads the project after each.
struct Room {
  ProjectCoordinator coordinator;
  TranscriptPane pane;

  explicit Room(Project project) : coordinator(std::move(project), 1) {
    // The transcript goes in before the first read, so that read already has words to place.
    EXPECT_TRUE(pane.take_check(delivered_check()));
    pane.read(project_now());
  }
  // The reference points into the current snapshot, and commit replaces that snapshot. Fetch it
  // again after each commit instead of keeping it.
  const Project& project_now() const { return *snapshot.project; }
  std::int64_t revision() const { return coordinator.revision(); }
  // The snapshot is refreshed either way, but the pane reads only after success, so a refused
  // batch leaves its words and selection as they were. The selection isn't cleared here; a test
  // that wants it gone does that itself.
  Result<CommitResult, EditError> commit(const EditBatch& batch) {
    auto result = coordinator.apply(batch);
    snapshot = coordinator.snapshot();
    if (result) pane.read(project_now());
    return result;
  }
  std::string said() const {
    std::string out;
    for (const Word& w : pane.words->words) out += (out.empty() ? "" : " ") + text_of(w.text);
    return out;
  }

  // Must stay declared after the coordinator: members are initialised in declaration order, and
  // this one calls it. It is then ready when the constructor's body calls project_now().
  ProjectSnapshot snapshot = coordinator.snapshot();
};

// No check has been taken yet, which is why the note is the "Looking" one and not empty.
TEST(TranscriptPane, FreshPaneDescribesItselfEmpty) {
  const TranscriptPane pane;
  EXPECT_EQ(pane.describe(),
            "words 0 takes 0 shown 0 selected None () current None anchor false scroll 0/0 missing 0 "
            "note \"Looking for transcripts\u2026\" fixed []");
}

TEST(TranscriptPane, CutCommitsAndTheNeighboursJoin) {
  Room room(split());
  EXPECT_EQ(room.said(), "one two three four");
  room.pane.select(1, 2, room.project_now());
  ASSERT_TRUE(room.pane.summary.has_value());
  EXPECT_EQ(room.pane.summary->label, "2 words, 2.0 s");
  // A fixed six pixels for any character keeps the layout independent of real fonts. The 15
  // letters then fit on one line at width 400, so the height is 4 + 30 + 30 = 64, the second
  // number after "scroll" below.
  room.pane.measure([](char32_t) { return 6.0f; });
  room.pane.lay_out(400);
  EXPECT_EQ(room.pane.describe(),
            "words 4 takes 1 shown 0 selected Some((1, 2)) (2 words, 2.0 s) current None anchor true scroll 0/64 "
            "missing 0 note \"\" fixed []");

  const CutOutcome outcome = room.pane.cut(room.project_now(), room.revision());
  const auto* batch = std::get_if<EditBatch>(&outcome);
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->label, "Cut Passage");
  EXPECT_EQ(batch->expectedRevision, 1);
  // The batch names no tracks, so the cut isn't narrowed to the track the words play on.
  EXPECT_EQ(std::get<CutRangesArgs>(batch->commands.at(0).value).trackIDs, std::nullopt);
  EXPECT_TRUE(room.pane.selection.has_value());  // kept until the edit is committed
  ASSERT_TRUE(room.commit(*batch).has_value());
  room.pane.clear_selection();
  EXPECT_EQ(room.said(), "one four");
  EXPECT_EQ(room.pane.words->words[1].start, sec(2));  // "four" closed up onto where "two" began
  // Ten seconds less the two that the label announced: the label and the committed cut agree on
  // the length.
  EXPECT_EQ(room.project_now().duration(), sec(8));
}

TEST(TranscriptPane, RefusedCutKeepsTheSelectionAndSucceedsAfterARead) {
  Room room(split());
  room.pane.select(1, 2, room.project_now());
  // Remembered before the other edit, so that the first cut below is built on a revision the
  // project has left behind.
  const std::int64_t seen = room.revision();
  // An agent edits in between.
  EditBatch agent = EditBatch::create("Add Marker", {AddMarkerArgs{.marker = test_timeline::marker("mk_1", 9)}});
  agent.author = "agent";
  ASSERT_TRUE(room.commit(agent).has_value());

  // The commit above made the pane read again, yet words 1 and 2 are still selected. The cut
  // itself is worked out without complaint; only its expected revision is out of date.
  const auto stale = std::get<EditBatch>(room.pane.cut(room.project_now(), seen));
  // Applied straight to the coordinator, so the pane hears nothing of the refusal and must still
  // hold its selection.
  const auto refused = room.coordinator.apply(stale);
  ASSERT_FALSE(refused.has_value());
  EXPECT_FALSE(refused.error().to_string().empty());
  ASSERT_TRUE(room.pane.selection.has_value());
  EXPECT_EQ(*room.pane.selection, (std::pair<std::size_t, std::size_t>{1, 2}));

  // Same selection, current revision: nothing has to be selected again for the cut to go through.
  const auto fresh = std::get<EditBatch>(room.pane.cut(room.project_now(), room.revision()));
  ASSERT_TRUE(room.commit(fresh).has_value());
  EXPECT_EQ(room.said(), "one four");
}

// Covers the outcomes of cut that carry no batch: monostate when nothing is selected, and a
// message when there is a selection that can't be cut.
TEST(TranscriptPane, CutMessages) {
  Project locked = split();
  // The locked track holds none of the words. It is set to follow ripples, and the message must
  // name it and not the track with the speech.
  locked.videoTracks.push_back(video("v1", "Screen", RippleMode::follow, {mic_clip("s", 0, 10)}));
  locked.videoTracks[0].locked = true;
  Room room(locked);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(room.pane.cut(room.project_now(), 1)));
  room.pane.select(0, 1, room.project_now());
  EXPECT_EQ(std::get<std::string>(room.pane.cut(room.project_now(), 1)),
            "Screen is locked, so those words can't be cut. Unlock it first.");
  EXPECT_TRUE(room.pane.selection.has_value());

  // The words' clips are gone from the project the cut is worked out against.
  Project bare = split();
  // This project is built afresh, without the locked Screen track, so the lock message can't come
  // before the one expected here.
  bare.audioTracks[0].clips.clear();
  EXPECT_EQ(std::get<std::string>(room.pane.cut(bare, 1)), "Nothing to cut there.");
}

TEST(TranscriptPane, SelectionFollowsKeysAcrossReads) {
  Room room(split());
  const Project& p = room.project_now();
  room.pane.select(3, 0, p);
  // Selecting backwards from 3 to 0 still gives an ordered pair, lower position first.
  EXPECT_EQ(room.pane.selection, (std::pair<std::size_t, std::size_t>{0, 3}));
  EXPECT_EQ(room.pane.summary->label, "4 words, 10.0 s");
  room.pane.select(2, 2, p);
  // The length runs to where the next word starts: "three" at 3 s up to "four" at 4 s.
  EXPECT_EQ(room.pane.summary->label, "1 word, 1.0 s");

  // Fixing another word is a new read: the same words stay selected and the label is worked out again.
  room.pane.select(2, 3, p);
  ASSERT_TRUE(
      room.commit(*fix_transcript_word(*room.pane.words, room.pane.corrected, 0, "won", room.revision())).has_value());
  EXPECT_EQ(room.said(), "won two three four");
  EXPECT_EQ(room.pane.selection, (std::pair<std::size_t, std::size_t>{2, 3}));
  // From "three" at 3 s to the project's end at 10 s, as no word follows "four".
  EXPECT_EQ(room.pane.summary->label, "2 words, 7.0 s");
  EXPECT_EQ(room.pane.fixed(), std::vector<std::string>{"one\u2192won"});

  // Removing the clip that played the focus word clears the selection and the focus, not the anchor.
  room.pane.select(1, 2, room.project_now());
  // The selection put the anchor on "two", which plays from c1, and the focus on "three", which
  // plays from c2. Without c2 only the anchor's word is left, still at position 1.
  ASSERT_TRUE(
      room.commit(EditBatch::create("Delete", {RemoveClipsArgs{.clipIDs = {"c2"}, .ripple = false}})).has_value());
  EXPECT_EQ(room.pane.selection, std::nullopt);
  EXPECT_EQ(room.pane.focus, std::nullopt);
  EXPECT_EQ(room.pane.summary, std::nullopt);
  ASSERT_TRUE(room.pane.anchor.has_value());
  EXPECT_EQ(room.pane.anchor->index, 1u);
}

TEST(TranscriptPane, PressAndShiftPress) {
  Room room(split());
  const Project& p = room.project_now();
  room.pane.press(3, true, p, 10, 20);  // no anchor yet: a plain press
  EXPECT_EQ(room.pane.pointer.state, PressState::pressed);
  EXPECT_EQ(room.pane.selection, std::nullopt);
  ASSERT_TRUE(room.pane.anchor.has_value());
  EXPECT_EQ(room.pane.anchor->index, 3u);

  // With an anchor set, the shift press selects from it to the pressed word. The anchor stays at 3
  // although the ordered selection starts at 1, so another shift press would still extend from 3.
  room.pane.press(1, true, p, 30, 20);
  EXPECT_EQ(room.pane.pointer.state, PressState::selecting);
  EXPECT_EQ(room.pane.pointer.anchor, 3u);
  EXPECT_EQ(room.pane.selection, (std::pair<std::size_t, std::size_t>{1, 3}));

  room.pane.press(99, false, p, 0, 0);  // beyond the words: the anchor goes
  EXPECT_EQ(room.pane.anchor, std::nullopt);
  room.pane.select(0, 99, p);  // positions past the words change nothing
  EXPECT_EQ(room.pane.selection, std::nullopt);
  // A press on no word at all also ends the pointer state left by the earlier presses.
  room.pane.press(std::nullopt, false, p, 0, 0);
  EXPECT_EQ(room.pane.pointer.state, PressState::none);
}

// The pane compares previews by pointer, not by content: the same object twice is one read, while
// an equal copy is another.
TEST(TranscriptPane, FollowsThePreviewOncePerObject) {
  Room room(split());
  const std::uint64_t start = room.pane.generation;
  auto preview = std::make_shared<const Project>(on_mic({mic_clip("c1", 0, 10)}));
  room.pane.follow_preview(preview, room.project_now());
  room.pane.follow_preview(preview, room.project_now());
  EXPECT_EQ(room.pane.generation, start + 1);
  room.pane.follow_preview(std::make_shared<const Project>(*preview), room.project_now());  // an equal copy
  EXPECT_EQ(room.pane.generation, start + 2);
  // Dropping the preview is a change too, and counts once however often null is passed.
  room.pane.follow_preview(nullptr, room.project_now());
  room.pane.follow_preview(nullptr, room.project_now());
  EXPECT_EQ(room.pane.generation, start + 3);
  // One time for the read in Room's constructor and one for each of the three preview changes.
  EXPECT_EQ(room.pane.read_ms.size(), 4u);
}

TEST(TranscriptPane, ChecksWithoutTranscriptsLeaveThemAlone) {
  TranscriptPane pane;
  Check empty;
  empty.installed = true;
  // False says that no transcripts came in, but the check itself is still kept.
  EXPECT_FALSE(pane.take_check(empty));
  EXPECT_TRUE(pane.transcripts.empty());
  EXPECT_TRUE(pane.check.has_value());
  EXPECT_TRUE(pane.take_check(delivered_check()));
  // The map records the waveform flag per media, which is what check() consults before delivering
  // a transcript again.
  EXPECT_EQ(pane.delivered, (Delivered{{"med_a", true}}));
  EXPECT_TRUE(pane.check->transcripts.empty());  // kept without its transcripts
}

}  // namespace
}  // namespace corvelin::app::transcript
