// The background builds' pattern on an open project: calls during a build collapse into one more build,
// and a result that comes back to another opening changes nothing of it; the transcript check reads the
// engine session's analysis.

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/poll.h"
#include "app/editor/testing/opened_editor.h"
#include "app/host/testing/host_package.h"
#include "core/model/project.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::notice_of;
using testing::OpenedEditor;

TEST(EditorBuilds, CallsDuringABuildGiveExactlyOneMoreBuild) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  ASSERT_FALSE(open.building);  // the open's own build finished
  std::vector<std::pair<bool, bool>> seen;
  const auto note = [&] {
    const std::pair now{open.building, open.build_again};
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  };
  // Three calls in one go: one build runs, the other two ask for one more.
  auto started = h.weak().update([](Editor& e, ui::Context<Editor>& cx) {
    e.start_build(cx);
    e.start_build(cx);
    e.start_build(cx);
  });
  ASSERT_TRUE(started);
  note();
  while (h.test_app().dispatcher->run_one()) note();
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, false}}));
}

TEST(EditorBuilds, AResultForAnotherOpeningIsDropped) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  // A build of opening 1 starts, then another opening takes its place before the result comes back.
  std::unique_ptr<OpenProject> first;
  auto started = h.weak().update([&](Editor& e, ui::Context<Editor>& cx) {
    e.start_build(cx);
    e.add_captions(cx);
    e.state.open_project()->transcript_check_at.reset();
    e.check_transcripts(cx);
    first = std::move(std::get<State::Open>(e.state.value).project);
    auto other = std::make_unique<OpenProject>();
    other->opening = 7;
    other->building = true;
    other->captioning = true;
    other->checking_transcripts = true;
    e.state.value = State::Open{std::move(other)};
  });
  ASSERT_TRUE(started);
  h.test_app().dispatcher->run_until_parked();
  h.with([&](Editor& e) {
    const OpenProject& other = *e.state.open_project();
    EXPECT_TRUE(other.building);
    EXPECT_FALSE(other.build_again);
    EXPECT_TRUE(other.captioning);
    EXPECT_TRUE(other.checking_transcripts);
    EXPECT_FALSE(other.transcript.check.has_value());
    EXPECT_FALSE(other.timeline.notice.has_value());
    e.state.value = State::Open{std::move(first)};
    return 0;
  });
  // Their own opening took none of the results: all were dropped.
  EXPECT_TRUE(opened.open().building);
  EXPECT_TRUE(opened.open().captioning);
  EXPECT_TRUE(opened.open().checking_transcripts);
}

// The transcript check asks the engine session's own analysis. A transcript the open kept in the analysis
// cache reaches the pane as words at their timeline times, and the note goes; without sound to transcribe
// the note settles on why there are no words.
TEST(EditorBuilds, TheTranscriptCheckReadsTheSessionsAnalysis) {
  app::testing::HostPackage package;
  package.record({1}).say(1, {"hello", "there", "world"});
  HeadlessEditor h;
  h.start();
  const std::string log = testing::open_in(h, package.path());
  OpenProject* open = h.with([](Editor& e) { return e.state.open_project(); });
  ASSERT_NE(open, nullptr) << log;
  ASSERT_NE(open->transcript_analysis, nullptr);
  h.advance(kPollPeriod);
  ASSERT_TRUE(open->transcript.check.has_value());
  ASSERT_EQ(open->transcript.words->words.size(), 3u);
  std::vector<std::string> said;
  for (const transcript::Word& word : open->transcript.words->words) said.push_back(transcript::text_of(word.text));
  EXPECT_EQ(said, (std::vector<std::string>{"hello", "there", "world"}));
  EXPECT_EQ(open->transcript.words->words[1].start, Time::from_seconds(0.7));
  EXPECT_EQ(transcript::Note::of(open->transcript.check, *open->transcript.words, std::nullopt),
            transcript::Note{transcript::Note::Quiet{}});

  OpenedEditor silent;
  silent.h().advance(kPollPeriod);
  ASSERT_TRUE(silent.open().transcript.check.has_value());
  EXPECT_EQ(transcript::Note::of(silent.open().transcript.check, *silent.open().transcript.words, std::nullopt).text(),
            "Nothing on a speech track, so no words to show.");
}

// The transcripts are checked every 5 s once their note has settled (here: nothing on a speech track), and
// every 700 ms while the note still looks for them.
TEST(EditorBuilds, TheTranscriptCheckComesSeldomOnceSettledAndOftenWhileLooking) {
  OpenedEditor silent;
  HeadlessEditor& h = silent.h();
  OpenProject& open = silent.open();
  // The milliseconds from the last check's start to the next one's, walking the poll's ticks (the test
  // dispatcher runs each check's background work within the tick that starts it).
  const auto next_check = [&] {
    EXPECT_FALSE(open.checking_transcripts);
    const std::optional<Instant> last = open.transcript_check_at;
    for (int waited = kPollPeriod.count(); waited <= 10'000; waited += kPollPeriod.count()) {
      h.advance(kPollPeriod);
      if (open.transcript_check_at != last) return waited;
    }
    return -1;
  };
  h.advance(kPollPeriod);
  ASSERT_TRUE(open.transcript.check.has_value());
  EXPECT_EQ(next_check(), 5'000);
  EXPECT_EQ(next_check(), 5'000);
  open.transcript.check.reset();  // looking for transcripts again
  EXPECT_EQ(next_check(), 700);
  EXPECT_EQ(next_check(), 5'000);  // the check settled the note again
}

// Captions come from the engine's captions operation over the words heard, committed as one step of the
// person's; a project without words says there is nothing to caption and changes nothing.
TEST(EditorBuilds, CaptionsAreMadeFromTheWordsHeardAsOneStep) {
  {
    SCOPED_TRACE("no words");
    OpenedEditor opened;
    HeadlessEditor& h = opened.h();
    const std::int64_t revision = opened.open().timeline.revision;
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      e.add_captions(cx);
      e.add_captions(cx);  // one run at a time
      EXPECT_TRUE(e.state.open_project()->captioning);
    });
    EXPECT_FALSE(opened.open().captioning);
    EXPECT_EQ(notice_of(opened.open()), "Nothing to caption: no transcribed speech yet.");
    EXPECT_EQ(opened.open().timeline.revision, revision);
    EXPECT_EQ(opened.open().caption_count, 0u);
  }
  {
    SCOPED_TRACE("words heard");
    app::testing::HostPackage package;
    package.record({1}).say(1, {"one", "two", "three", "four", "five", "six"});
    HeadlessEditor h;
    h.start();
    const std::string log = testing::open_in(h, package.path());
    OpenProject* open = h.with([](Editor& e) { return e.state.open_project(); });
    ASSERT_NE(open, nullptr) << log;
    h.act([](Editor& e, ui::Context<Editor>& cx) { e.add_captions(cx); });
    EXPECT_FALSE(open->captioning);
    EXPECT_NE(notice_of(*open).value_or(""), "Nothing to caption: no transcribed speech yet.");
    EXPECT_GT(open->caption_count, 0u);
    EXPECT_EQ(open->undo_name,
              fmt::format("Caption {} line{}", open->caption_count, open->caption_count == 1 ? "" : "s"));
    h.act([](Editor& e, ui::Context<Editor>& cx) { e.undo(cx); });
    EXPECT_EQ(open->caption_count, 0u);
  }
}

// The open's build made the player; building again rebuilds it in place where the picture was, and a build
// that fails keeps that player and says why.
TEST(EditorBuilds, TheFirstBuildMakesThePlayerLaterOnesRebuildItAndAFailureKeepsIt) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  ASSERT_TRUE(open.player) << open.build_error.value_or("");
  EXPECT_FALSE(open.build_error);
  const Time second{Time::per_second};
  open.player->transport().seek(second);
  // Held, so the rebuilt player's composition can't reuse its address: the transport's can (the old one goes
  // before the new one is made).
  const std::shared_ptr<const render::BuiltComposition> before = open.player->composition();

  h.act([](Editor& e, ui::Context<Editor>& cx) { e.start_build(cx); });
  ASSERT_TRUE(open.player);
  EXPECT_NE(open.player->composition(), before);
  EXPECT_EQ(open.player->transport().position(), second);
  EXPECT_TRUE(open.refresh_picture);  // the viewer composes the new frame on its next build

  ASSERT_TRUE(open.snapshot && !open.snapshot->videoTracks.empty());
  std::vector<std::string> clips;
  for (const Track& track : open.snapshot->videoTracks)
    for (const Clip& clip : track.clips) clips.push_back(clip.id);
  for (const Track& track : open.snapshot->audioTracks)
    for (const Clip& clip : track.clips) clips.push_back(clip.id);
  std::string ids;
  for (const std::string& id : clips) ids += (ids.empty() ? "\"" : ",\"") + id + "\"";
  const EditBatch empty =
      testing::batch_of(R"({"label":"Remove","author":"user","commands":[{"removeClips":{"clipIDs":[)" + ids + "]}}]}");
  const std::uint64_t revision = open.player->revision();
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    e.apply_edit(empty, cx);
    e.start_build(cx);
  });
  ASSERT_TRUE(open.build_error);
  EXPECT_FALSE(open.build_error->empty());
  ASSERT_TRUE(open.player);
  EXPECT_EQ(open.player->revision(), revision);
}

}  // namespace
}  // namespace corvelin::app::editor
