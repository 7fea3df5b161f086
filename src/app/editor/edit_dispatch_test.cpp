// Edit dispatch on a project opened through a real engine host: commits, refusals, undo and redo, and
// following edits that an agent landed through the engine API.

#include <memory>
#include <set>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/ops/transcript/transcript_tools.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/poll.h"
#include "app/editor/testing/opened_editor.h"
#include "app/host/testing/agent_client.h"
#include "app/host/testing/host_package.h"
#include "app/player/player.h"
#include "app/timeline/edits.h"
#include "app/timeline/timeline_msg.h"
#include "app/transcript/captions.h"
#include "core/editing/edit_error.h"
#include "core/review/review_log.h"

namespace corvelin::app::editor {
namespace {

using testing::batch_of;
using testing::HeadlessEditor;
using testing::notice_of;
using testing::OpenedEditor;

constexpr std::string_view kAddTrack = R"({"label":"First","commands":[{"addTrack":{"kind":"audio"}}]})";

std::string message_of(OpenProject& open) { return notice_of(open).value_or("(none)"); }

TEST(EditDispatch, CommitsUndoesAndRedoesThroughTheHost) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  const std::int64_t start = open.timeline.revision;
  ASSERT_FALSE(open.undo_name.has_value());

  h.act([](Editor& e, ui::Context<Editor>& cx) { e.apply_edit(batch_of(kAddTrack), cx); });
  EXPECT_EQ(open.timeline.revision, start + 1);
  EXPECT_EQ(open.snapshot->audioTracks.size(), open.host->snapshot().project->audioTracks.size());
  EXPECT_EQ(open.undo_name, "First");
  EXPECT_EQ(open.redo_name, std::nullopt);
  EXPECT_EQ(message_of(open), "(none)");  // a commit without warnings says nothing
  const std::string dump = h.with([](Editor& e) { return e.dump(); });
  EXPECT_NE(dump.find(" || undo \"First\" redo \"\" revision " + std::to_string(start + 1) + " tool Select "),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find(" notice \"\" | "), std::string::npos) << dump;

  h.act([](Editor& e, ui::Context<Editor>& cx) { e.undo(cx); });
  EXPECT_EQ(open.timeline.revision, start + 2);
  EXPECT_EQ(open.undo_name, std::nullopt);
  EXPECT_EQ(open.redo_name, "First");
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.redo(cx); });
  EXPECT_EQ(open.undo_name, "First");
  EXPECT_EQ(open.redo_name, std::nullopt);
  EXPECT_EQ(message_of(open), "(none)");
}

TEST(EditDispatch, RefusalsAndEmptyStacksSayWhyAndChangeNothing) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  const std::shared_ptr<const Project> before = open.snapshot;
  const std::int64_t revision = open.timeline.revision;

  h.act([](Editor& e, ui::Context<Editor>& cx) { e.undo(cx); });
  EXPECT_EQ(message_of(open), "Nothing to undo.");
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.redo(cx); });
  EXPECT_EQ(message_of(open), "Nothing to redo.");

  const std::string refused = R"({"label":"Gone","commands":[{"removeTrack":{"trackID":"trk_missing"}}]})";
  auto expected = open.host->apply(batch_of(refused));
  ASSERT_FALSE(expected.has_value());
  h.act([&](Editor& e, ui::Context<Editor>& cx) { e.apply_edit(batch_of(refused), cx); });
  EXPECT_EQ(message_of(open), timeline::reason(expected.error().to_string()));
  EXPECT_EQ(open.snapshot, before);
  EXPECT_EQ(open.timeline.revision, revision);

  // Through what the timeline hands over, the same; scrubbing without a player does nothing.
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    e.perform(timeline::msg::Scrub{Time::from_seconds(1)}, cx);
    e.perform(timeline::msg::EndScrub{}, cx);
    e.perform(timeline::msg::Edit{batch_of(kAddTrack)}, cx);
  });
  EXPECT_EQ(open.timeline.revision, revision + 1);

  // A commit on the start view is dropped.
  HeadlessEditor start;
  start.start();
  start.act([](Editor& e, ui::Context<Editor>& cx) {
    e.apply_edit(batch_of(kAddTrack), cx);
    e.undo(cx);
    EXPECT_FALSE(e.follow_twin(cx));
  });
  EXPECT_TRUE(start.with([](Editor& e) { return std::holds_alternative<State::Start>(e.state.value); }));
}

TEST(EditDispatch, ADragOnTheRulerPausesAndMovesThePlayheadSilently) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  ASSERT_TRUE(open.player) << open.build_error.value_or("");
  playback::Transport& transport = open.player->transport();
  const Time duration = transport.duration();
  ASSERT_GT(duration, Time::from_seconds(1));
  const auto frame_at = [&](Time t) { return transport.picture().frame_time(t); };

  h.act([&](Editor&, ui::Context<Editor>&) { transport.play(); });
  ASSERT_TRUE(transport.playing());
  // Each drag step lands where it points (past the end on the last frame), with playing stopped and the
  // sound silent; the position moves only when the drag ends.
  const struct {
    Time at;
    Time target;
  } steps[] = {{Time::from_seconds(1), frame_at(Time::from_seconds(1))},
               {duration + Time::from_seconds(5), frame_at(duration)},
               {Time::from_seconds(-2), Time{}},
               {Time::from_seconds(0.5), frame_at(Time::from_seconds(0.5))}};
  for (const auto& step : steps) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) { e.perform(timeline::msg::Scrub{step.at}, cx); });
    EXPECT_FALSE(transport.playing()) << step.at.flicks;
    EXPECT_FALSE(transport.audio().playing()) << step.at.flicks;
    EXPECT_EQ(transport.pending_scrub(), std::optional<Time>(step.target)) << step.at.flicks;
  }
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.perform(timeline::msg::EndScrub{}, cx); });
  EXPECT_EQ(transport.pending_scrub(), std::nullopt);
  EXPECT_EQ(transport.position(), frame_at(Time::from_seconds(0.5)));
  EXPECT_FALSE(transport.playing());
  // Ended, the sound waits primed at the new playhead for the next play.
  EXPECT_EQ(transport.audio().fed_position(), transport.position());
}

TEST(EditDispatch, ApplyingACreationSelectsOnlyClips) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.apply_creating(batch_of(R"({"label":"Mark","commands":[{"addMarker":{"marker":{"time":1,"name":"Here"}}}]})"),
                     cx);
  });
  EXPECT_EQ(open.undo_name, "Mark");
  EXPECT_TRUE(open.timeline.selection.empty());
}

TEST(EditDispatch, FollowingTheTwinPicksUpAnAgentsEditOnce) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  bool followed = true;
  h.act([&](Editor& e, ui::Context<Editor>& cx) { followed = e.follow_twin(cx); });
  EXPECT_FALSE(followed);  // the open already followed it
  // Opening does not play the save glyph.
  EXPECT_FALSE(h.with([](Editor& e) { return e.last_commit_at.has_value(); }));

  const std::shared_ptr<const Project> before = open.snapshot;
  ASSERT_TRUE(
      app::testing::agent_client(opened.package().twin()).post("apply", app::testing::add_track_body("Agent"), 10));
  h.act([&](Editor& e, ui::Context<Editor>& cx) { followed = e.follow_twin(cx); });
  EXPECT_TRUE(followed);
  EXPECT_NE(open.snapshot, before);
  EXPECT_EQ(open.timeline.revision, open.host->snapshot().revision);
  EXPECT_EQ(open.timeline.project, open.snapshot);
  EXPECT_EQ(open.undo_name, "Agent");
  EXPECT_TRUE(h.with([](Editor& e) { return e.last_commit_at.has_value(); }));
  h.act([&](Editor& e, ui::Context<Editor>& cx) { followed = e.follow_twin(cx); });
  EXPECT_FALSE(followed);
}

TEST(EditDispatch, TheTimelineFollowsEachChangeWithItsReviewMarks) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  const auto describe = [&] { return open.timeline.describe(); };
  ASSERT_NE(describe().find(" | Camera[cut]x1 0.00..2.00 | "), std::string::npos) << describe();

  // The person's cut: the lanes follow, what it made is selected on the timeline, and the person's own
  // edits leave no review marks.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.apply_creating(batch_of(R"({"label":"Cut","commands":[{"blade":{"at":1}}]})"), cx);
  });
  EXPECT_NE(describe().find(" review 0 notice \"\" | Camera[cut]x2 0.00..2.00 | "), std::string::npos) << describe();
  ASSERT_EQ(open.timeline.selection.size(), 1u);
  const std::string made = *open.timeline.selection.begin();
  EXPECT_EQ(open.timeline.primary, made);
  ASSERT_NE(open.timeline.lanes->block_of(made), nullptr);
  EXPECT_NE(describe().find(" primary " + made + " "), std::string::npos) << describe();

  // An agent trims that piece through the engine API: on the next poll the lanes show it, the selection
  // keeps it, and the review marks count the agent's edit.
  const std::string trim =
      fmt::format(R"({{"label":"Shorter","commands":[{{"trim":{{"clipID":"{}","edge":"end","to":1.5}}}}]}})", made);
  ASSERT_TRUE(app::testing::agent_client(opened.package().twin()).post("apply", trim, 10));
  h.advance(kPollPeriod);
  EXPECT_EQ(open.timeline.revision, open.host->snapshot().revision);
  EXPECT_NE(describe().find(" review 1 notice \"\" | Camera[cut]x2 0.00..1.50 | "), std::string::npos) << describe();
  EXPECT_EQ(open.timeline.selection, std::set<std::string>{made});

  // Undoing the agent's edit from the window takes its mark away again.
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.undo(cx); });
  EXPECT_NE(describe().find(" review 0 notice \"\" | Camera[cut]x2 0.00..2.00 | "), std::string::npos) << describe();
}

TEST(EditDispatch, CuttingWordsCommitsAndThenDropsTheSelection) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  // The recording's sound, placed on the speech track.
  const auto speech = transcript_tools::speech_tracks(*open.snapshot);
  ASSERT_FALSE(speech.empty());
  MediaItem voice = MediaItem::with_id("med_voice1", "voice.wav", MediaKind::audio, MediaRole::other);
  voice.hasAudio = true;
  voice.duration = Time::from_seconds(5);
  const std::string media_id = voice.id;
  Clip placed = Clip::create(ClipContent::media(media_id), Time::from_seconds(0), Time::from_seconds(1));
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    e.apply_edit(EditBatch::create(
                     "Place", {AddMediaArgs{.item = voice}, InsertClipArgs{.trackID = speech[0]->id, .clip = placed}}),
                 cx);
  });
  const Clip* clip = open.snapshot->clip(placed.id);
  ASSERT_NE(clip, nullptr) << notice_of(open).value_or("");
  // Two words a little into the recording's clip.
  Transcript said;
  const Time at = clip->sourceStart;
  said.words = {TranscriptWord{"hello", at + Time::from_seconds(0.2), at + Time::from_seconds(0.4), {}, {}},
                TranscriptWord{"there", at + Time::from_seconds(0.5), at + Time::from_seconds(0.7), {}, {}}};
  transcript::Check check;
  check.transcripts.push_back(transcript::Delivery{media_id, std::make_shared<const Transcript>(said), true});
  ASSERT_TRUE(open.transcript.take_check(std::move(check)));
  open.transcript.read(*open.snapshot);
  ASSERT_EQ(open.transcript.words->words.size(), 2u);

  const std::int64_t revision = open.timeline.revision;
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.cut_words(cx); });  // nothing selected
  EXPECT_EQ(open.timeline.revision, revision);

  open.transcript.select(0, 0, *open.snapshot);
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.cut_words(cx); });
  EXPECT_EQ(open.timeline.revision, revision + 1);
  EXPECT_EQ(open.undo_name, "Cut Passage");
  EXPECT_EQ(open.transcript.selection, std::nullopt);
  EXPECT_EQ(open.transcript.words->words.size(), 1u);  // read again after the commit
}

// An agent's edit lands between the reading of the words and their cut: the engine refuses the cut as made
// against an older revision, the timeline says so and the words stay selected; once the poll has followed the
// edit, the same selection cuts and goes.
TEST(EditDispatch, AWordCutRefusedAfterAnAgentsEditKeepsTheSelection) {
  app::testing::HostPackage package;
  package.record({1}).say(1, {"one", "two", "three", "four"});
  HeadlessEditor h;
  h.start();
  const std::string log = testing::open_in(h, package.path());
  OpenProject* open = h.with([](Editor& e) { return e.state.open_project(); });
  ASSERT_NE(open, nullptr) << log;
  h.advance(kPollPeriod);
  ASSERT_EQ(open->transcript.words->words.size(), 4u);
  const std::pair<std::size_t, std::size_t> selected{1, 2};
  open->transcript.select(selected.first, selected.second, *open->snapshot);
  const std::int64_t seen = open->timeline.revision;

  ASSERT_TRUE(app::testing::agent_client(package.twin()).post("apply", app::testing::add_track_body("Agent"), 10));
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.cut_words(cx); });
  EXPECT_EQ(message_of(*open), timeline::reason(EditError::changed(seen, seen + 1).to_string()));
  EXPECT_EQ(open->transcript.selection, selected);
  EXPECT_EQ(open->host->snapshot().revision, seen + 1);

  h.advance(kPollPeriod);
  ASSERT_EQ(open->timeline.revision, seen + 1);
  EXPECT_EQ(open->transcript.selection, selected);  // carried across the read by its words' keys
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.cut_words(cx); });
  EXPECT_EQ(open->timeline.revision, seen + 2);
  EXPECT_EQ(open->undo_name, "Cut Passage");
  EXPECT_EQ(open->transcript.selection, std::nullopt);
  ASSERT_EQ(open->transcript.words->words.size(), 2u);
  EXPECT_EQ(transcript::text_of(open->transcript.words->words[1].text), "four");
}

// The open project keeps its caption clips counted: at opening, after an agent's edit followed from the
// engine, after the person's own edits and their undo. The dump shows the same number.
TEST(EditDispatch, TheCaptionCountFollowsEverySnapshot) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject* open = &opened.open();
  const auto dumped = [&] {
    const std::string dump = h.with([](Editor& e) { return e.dump(); });
    const std::size_t at = dump.find(" captions ");
    return at == std::string::npos ? std::string("(none)") : dump.substr(at, dump.find(" model ", at) - at);
  };
  EXPECT_EQ(open->caption_count, 0u);
  EXPECT_EQ(dumped(), " captions 0");

  // Two captions on a Captions track and a text clip elsewhere, which is no caption.
  const std::string agents = R"({"label":"Captions","commands":[)"
                             R"({"addTrack":{"kind":"video","name":"Captions","id":"trk_captions"}},)"
                             R"({"addTrack":{"kind":"video","name":"Titles","id":"trk_titles"}},)"
                             R"({"insertClip":{"trackID":"trk_captions","clip":{"id":"clip_c1",)"
                             R"("content":{"text":{"text":"Hello"}},"start":0,"duration":1}}},)"
                             R"({"insertClip":{"trackID":"trk_captions","clip":{"id":"clip_c2",)"
                             R"("content":{"text":{"text":"there"}},"start":1,"duration":1}}},)"
                             R"({"insertClip":{"trackID":"trk_titles","clip":{"id":"clip_t1",)"
                             R"("content":{"text":{"text":"Title"}},"start":0,"duration":2}}}]})";
  ASSERT_TRUE(app::testing::agent_client(opened.package().twin()).post("apply", agents, 10));
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.follow_twin(cx); });
  EXPECT_EQ(open->caption_count, 2u);
  EXPECT_EQ(dumped(), " captions 2");

  // The Script tab's Remove Captions, then its undo.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    OpenProject* o = e.state.open_project();
    std::optional<EditBatch> batch = transcript::remove_all(*o->snapshot, o->timeline.revision);
    ASSERT_TRUE(batch.has_value());
    e.apply_edit(std::move(*batch), cx);
  });
  EXPECT_EQ(open->caption_count, 0u);
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.undo(cx); });
  EXPECT_EQ(open->caption_count, 2u);

  // A new opening counts what the package holds.
  ASSERT_TRUE(h.with([](Editor& e) { return e.close_project(); }));
  testing::open_in(h, opened.package().path());
  open = &opened.open();
  EXPECT_EQ(open->opening, 2u);
  EXPECT_EQ(open->caption_count, 2u);
  EXPECT_EQ(dumped(), " captions 2");
}

}  // namespace
}  // namespace corvelin::app::editor
