// The poll with a project open: edits landed through the engine API are printed once each, in order, and
// the window converges on the coordinator's revision; the timeline's message goes at exactly 5 s; a
// graphic finished in the background and a clip's flash redraw; the paused viewer's streams go after 5 idle
// seconds; the Before hold follows the mode into the viewer's sound; and the speech model's install asks for
// the transcripts still missing.

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/poll.h"
#include "app/editor/poll_open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/host/testing/agent_client.h"
#include "app/host/testing/host_package.h"
#include "core/testing/checkout.h"
#include "media/analysis/media_analysis.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/jobs/model_store.h"
#include "media/playback/clock.h"
#include "media/render/graphics/graphic_readiness.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessEditor;
using testing::notice_of;
using testing::OpenedEditor;
using testing::stderr_of;

TEST(OpenProjectPoll, EditsLandedBetweenPollsArePrintedInOrderAndFollowed) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  const std::int64_t start = open.timeline.revision;
  h.advance(kPollPeriod);  // the room's kit settles on the open project first, and says so
  const http::EngineHTTPClient agent = app::testing::agent_client(opened.package().twin());
  for (const char* label : {"One", "Two", "Three"})
    ASSERT_TRUE(agent.post("apply", app::testing::add_track_body(label), 10));
  ASSERT_TRUE(agent.post("undo", "{}", 10));

  const std::string log = stderr_of([&] { h.advance(kPollPeriod); });
  EXPECT_EQ(log, fmt::format("corvelin-app: revision {} (edit) \"One\" by agent:bot\n"
                             "corvelin-app: revision {} (edit) \"Two\" by agent:bot\n"
                             "corvelin-app: revision {} (edit) \"Three\" by agent:bot\n"
                             "corvelin-app: revision {} (undo) \"Three\" by agent:bot\n",
                             start + 1, start + 2, start + 3, start + 4));
  EXPECT_EQ(open.timeline.revision, start + 4);
  EXPECT_EQ(open.undo_name, "Two");
  EXPECT_EQ(open.redo_name, "Three");
  EXPECT_FALSE(open.building);
  // Nothing new: the next poll prints nothing.
  EXPECT_EQ(stderr_of([&] { h.advance(kPollPeriod); }), "");
}

TEST(OpenProjectPoll, TheTimelinesMessageGoesOnThePollAtFiveSeconds) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  // Said at the instant the clock stands at, which is a whole number of poll periods from the next poll.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.state.open_project()->timeline.say("Hello", cx.app().dispatcher().now());
  });
  h.advance(5s - kPollPeriod);
  EXPECT_EQ(notice_of(opened.open()), "Hello");
  h.advance(kPollPeriod);
  EXPECT_EQ(notice_of(opened.open()), std::nullopt);
}

// How many times the editor asked for a redraw while f ran.
template <class F>
int redraws_during(HeadlessEditor& h, F f) {
  int count = 0;
  const ui::EntityId editor = h.weak().upgrade()->id();
  ui::Subscription counting =
      h.test_app().app->observe_notifications([&](ui::EntityId id) { count += id == editor ? 1 : 0; });
  f();
  return count;
}

// The project's player, once the first build has put it in place.
playback::Transport& transport_of(OpenedEditor& opened) {
  for (int i = 0; i < 40 && !opened.open().player; ++i) opened.h().advance(kPollPeriod);
  EXPECT_TRUE(opened.open().player);
  return opened.open().player->transport();
}

TEST(OpenProjectPoll, AGraphicFinishedInTheBackgroundAndAClipsFlashRedraw) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  (void)transport_of(opened);
  // What the last frame drew from: the editor has no window here, so the test stands in for its frames.
  const auto drawn = [&] {
    h.with([](Editor& e) { e.graphics_generation_drawn = graphics_cache::GraphicStore::generation(); });
  };
  drawn();
  h.advance(kPollPeriod);
  EXPECT_EQ(redraws_during(h, [&] { h.advance(kPollPeriod); }), 0) << "nothing changed";

  graphics_cache::GraphicStore::bump_generation();
  EXPECT_EQ(redraws_during(h, [&] { h.advance(kPollPeriod); }), 1) << "a render finished";
  drawn();
  EXPECT_EQ(redraws_during(h, [&] { h.advance(kPollPeriod); }), 0) << "and was drawn";

  h.with([](Editor& e) { e.state.open_project()->refresh_picture = false; });
  graphics::readiness::bump_picture_generation();
  EXPECT_EQ(redraws_during(h, [&] { h.advance(kPollPeriod); }), 1) << "a graphic's picture is ready";
  EXPECT_TRUE(opened.open().refresh_picture) << "the viewer composes its frame again";
  EXPECT_EQ(redraws_during(h, [&] { h.advance(kPollPeriod); }), 0);

  // Flashed now, it redraws on every poll up to and including the one at 1.4 s, which ends it.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.state.open_project()->timeline.flash = timeline::Flash{"clip", cx.app().dispatcher().now()};
  });
  EXPECT_EQ(redraws_during(h, [&] { h.advance(1400ms); }), 28);
  EXPECT_FALSE(opened.open().timeline.flash);
  EXPECT_EQ(redraws_during(h, [&] { h.advance(kPollPeriod); }), 0);
}

TEST(OpenProjectPoll, APausedViewerLetsGoOfItsStreamsOnceTheImageContextHasBeenIdleForFiveSeconds) {
  OpenedEditor opened;
  playback::Transport& transport = transport_of(opened);
  transport.seek(Time{});
  ASSERT_TRUE(transport.picture().has_streams());
  EXPECT_FALSE(release_paused_streams(transport, std::nullopt)) << "no image context made yet";
  EXPECT_FALSE(release_paused_streams(transport, 4999ms));
  transport.play();
  EXPECT_FALSE(release_paused_streams(transport, 5s)) << "playing";
  transport.pause();
  EXPECT_TRUE(release_paused_streams(transport, 5s));
  EXPECT_FALSE(transport.picture().has_streams());
  EXPECT_FALSE(release_paused_streams(transport, 60s)) << "nothing left to let go";
  transport.seek(Time::from_seconds(1));
  EXPECT_TRUE(transport.picture().has_streams()) << "a new frame opens streams again";
}

TEST(OpenProjectPoll, TheBeforeHoldReachesTheViewersSoundAndEndsOnLeavingSoundMode) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const playback::Transport& transport = transport_of(opened);
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.set_mode(Mode::sound, cx); });
  // Held by the key, as the key handler leaves it, without telling the viewer.
  h.with([](Editor& e) { e.before_hold = BeforeHold::by_key; });
  EXPECT_EQ(stderr_of([&] { h.advance(kPollPeriod); }).find("Before"), std::string::npos);
  EXPECT_TRUE(transport.audio().before()) << "the poll keeps the sound on Before while it is held";

  h.act([](Editor& e, ui::Context<Editor>& cx) { e.set_mode(Mode::edit, cx); });
  std::string said;
  const int redraws = redraws_during(h, [&] { said = stderr_of([&] { h.advance(kPollPeriod); }); });
  EXPECT_NE(said.find("corvelin-app: Before let go\n"), std::string::npos) << said;
  EXPECT_GE(redraws, 1);
  EXPECT_EQ(h.with([](Editor& e) { return e.before_hold; }), BeforeHold::released);
  EXPECT_FALSE(transport.audio().before()) << "the processed sound again";
  EXPECT_EQ(stderr_of([&] { h.advance(kPollPeriod); }).find("Before"), std::string::npos) << "once";
}

TEST(OpenProjectPoll, TheSpeechModelInstalledAsksForTheTranscriptsStillMissingAndChecksAtOnce) {
  // No download starts behind the test's back: a transcript job without the model is refused.
  set_speech_model_download_allowed(false);
  // A take with sound that nothing was heard in yet.
  app::testing::HostPackage package;
  package.record({1}, true, app::testing::Footage{checkout::testdata() / "media/strip_sound_2s.mp4", 2});
  HeadlessEditor h;
  h.start();
  const std::string log = testing::open_in(h, package.path());
  ASSERT_TRUE(h.with([](Editor& e) { return e.state.is_open(); })) << log;
  OpenProject& open = *h.with([](Editor& e) { return e.state.open_project(); });
  for (int i = 0; i < 40 && !open.transcript.check; ++i) h.advance(kPollPeriod);
  ASSERT_TRUE(open.transcript.check);
  const MediaItem item = open.snapshot->media.front();
  const std::shared_ptr<MediaAnalysis> analysis = open.host->media_analysis();
  ASSERT_TRUE(analysis);
  // Its transcript was refused without the model (the job ends on the analysis's own thread).
  const auto refused = [&] {
    return analysis->state(AnalysisKind::transcript, item).is<MediaAnalysisResultState::Failed>();
  };
  for (int i = 0; i < 5000 && !refused(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(refused());
  const auto transcript_jobs = [&] {
    const std::vector<JobStatus> jobs = analysis->jobs();
    return std::count_if(jobs.begin(), jobs.end(), [&](const JobStatus& job) {
      return job.kind == AnalysisKind::transcript && job.mediaID == item.id;
    });
  };
  const auto jobs_before = transcript_jobs();
  ASSERT_EQ(open.transcript.check->states.size(), 1u);
  ASSERT_TRUE(open.transcript_check_at);

  h.act([](Editor& e, ui::Context<Editor>&) { speech_model_installed(*e.state.open_project()); });
  EXPECT_FALSE(open.transcript_check_at) << "the check is due at once";
  EXPECT_EQ(transcript_jobs(), jobs_before + 1) << "the transcript was asked for again";
  set_speech_model_download_allowed(true);
}

TEST(OpenProjectPoll, PlayingAtNormalSpeedMarksTheAgentsEditsThereWatched) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  (void)transport_of(opened);
  const http::EngineHTTPClient agent = app::testing::agent_client(opened.package().twin());
  ASSERT_TRUE(agent.post("apply", app::testing::add_title_body("Hi"), 10));
  // The edit lands and the player is built again for it.
  for (int i = 0; i < 10; ++i) h.advance(kPollPeriod);
  OpenProject& open = opened.open();
  const auto waiting = [&] { return open.timeline.review ? open.timeline.review->edits.size() : 0u; };
  ASSERT_EQ(waiting(), 1u);
  playback::Transport& transport = open.player->transport();

  // Paused, nothing is watched, whatever the clock says.
  for (double t : {0.0, 0.5, 1.0, 1.5, 2.0}) follow_watching(open, playback::host_now() + t);
  h.advance(kPollPeriod);
  EXPECT_EQ(waiting(), 1u);

  // Playing: where the sound is heard, which without a sound device runs from the stamp of its start.
  transport.play();
  std::optional<playback::Stamp> stamp;
  for (int i = 0; i < 2000 && !(stamp && stamp->playing); ++i) {
    std::this_thread::sleep_for(1ms);
    stamp = transport.audio().current_stamp();
  }
  ASSERT_TRUE(stamp && stamp->playing);
  for (double t : {0.0, 0.5, 1.0, 1.5, 2.0}) follow_watching(open, stamp->host_time + t);
  transport.pause();
  h.advance(kPollPeriod);
  EXPECT_EQ(waiting(), 0u) << "the whole stretch the title covers was played";
  EXPECT_FALSE(h.with([](Editor& e) { return e.bar().review.has_value(); })) << "the review chip goes";
}

}  // namespace
}  // namespace corvelin::app::editor
