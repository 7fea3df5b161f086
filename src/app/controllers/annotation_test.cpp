// The annotation host over a fake overlay panel, a fake preview capture and a fake outbox (once the server's own
// handle): who draws, what the tablet is told, what reaches the take's log, and that no stale picture is sent.

#include "app/controllers/annotation.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/testing/raw_peer.h"
#include "app/controllers/testing/remotes.h"

namespace corvelin::app::controllers::annotation {
namespace annotation_test {

using record::feedback::AnnotationDelta;
using record::feedback::AnnotationDeltaMessage;
using record::feedback::AnnotationPreviewFrame;
using record::feedback::AnnotationSnapshotMessage;
using record::feedback::AnnotationStroke;
using server::testing::eventually;

// The host owns its panel, so the test keeps hold of this shared log instead: it sets `can_show`
// here before a start and reads here what the panel was told.
struct PanelLog {
  bool can_show = true;
  std::vector<std::optional<std::uint32_t>> shown_on;
  int hidden = 0;
  std::size_t strokes_shown = 0;  // in the last update
};

// Both switches of the overlay are recorded rather than drawn. An update keeps just the number of
// strokes, which is enough to tell a kept drawing (1) from a cleared one (0).
struct FakePanel final : record::feedback::OverlayPanel {
  explicit FakePanel(std::shared_ptr<PanelLog> log) : log(std::move(log)) {}
  std::optional<Shown> show(std::optional<std::uint32_t> display) override {
    // Noted before the refusal below, so an attempt on a missing display is in the log too.
    log->shown_on.push_back(display);
    if (!log->can_show) return std::nullopt;
    // The 900 has to come back in the capture's excluded list, next to the prompter window's 41;
    // the first test checks the pair. Without a display asked for, the panel claims to be on
    // display 1.
    return Shown{display.value_or(1), 900};
  }
  void hide() override { ++log->hidden; }
  void update(const record::feedback::AnnotationSnapshot& snapshot) override {
    log->strokes_shown = snapshot.strokes.size();
  }
  std::shared_ptr<PanelLog> log;
};

// The mutex lets a test read the counts and fire the callback while a start or stop arrives on
// another thread. `refuse`, when set, makes each start fail with that text.
struct CaptureLog {
  std::mutex mutex;
  int starts = 0;
  int stops = 0;
  std::vector<std::uint32_t> excluded;
  record::feedback::OnEncodedPreview on_picture;
  std::optional<std::string> refuse;

  // Hands the last run's callback a picture, as the capture's queue would.
  void picture() {
    // The callback is copied under the lock and called after it is released: the mutex isn't
    // recursive, so a callback that led back to start() or stop() would otherwise lock up. Before
    // the first successful start the copy is empty and nothing is delivered.
    record::feedback::OnEncodedPreview deliver;
    {
      std::lock_guard lock(mutex);
      deliver = on_picture;
    }
    if (deliver) deliver({{0xff, 0xd8, 0xff, 0xd9}, 1280, 720, 1.5});
  }
  int started() {
    std::lock_guard lock(mutex);
    return starts;
  }
};

// Each successful start hands out a new run, and its stop() does no more than count. The callback
// stays in the log after a stop, which is how a test delivers a picture that comes too late.
struct FakeCapture final : record::feedback::PreviewCapture {
  struct Run final : record::feedback::PreviewRun {
    explicit Run(std::shared_ptr<CaptureLog> log) : log(std::move(log)) {}
    void stop() override {
      std::lock_guard lock(log->mutex);
      ++log->stops;
    }
    std::shared_ptr<CaptureLog> log;
  };

  explicit FakeCapture(std::shared_ptr<CaptureLog> log) : log(std::move(log)) {}
  bool permitted() override { return true; }
  Result<std::unique_ptr<record::feedback::PreviewRun>, record::feedback::PreviewError> start(
      std::uint32_t, const std::vector<std::uint32_t>& excluded, record::feedback::OnEncodedPreview on_picture,
      record::feedback::OnPreviewFailure) override {
    std::lock_guard lock(log->mutex);
    // A refused start counts as well, so started() tells how often the host tried, not how often
    // it got a run.
    ++log->starts;
    if (log->refuse) return unexpected(record::feedback::PreviewError::capture(*log->refuse));
    log->excluded = excluded;
    // Each start replaces the callback of the one before. A test that wants an older run's
    // callback has to copy it first.
    log->on_picture = std::move(on_picture);
    return std::unique_ptr<record::feedback::PreviewRun>(std::make_unique<Run>(log));
  }
  std::shared_ptr<CaptureLog> log;
};

// Keeps every text per client, in order, and reports success each time. The mutex is there because
// a status can be sent from another thread while the test looks at the list.
struct FakeOutbox final : Outbox {
  bool send(std::uint64_t client, std::string text) override {
    std::lock_guard lock(mutex);
    sent[client].push_back(std::move(text));
    return true;
  }
  bool send_preview(std::uint64_t client, std::string text, const std::shared_ptr<server::SendFlag>& flag) override {
    // The counter goes up at once, as if the picture had already left, so this fake doesn't stand
    // for a slow connection. The last test uses the server's own outbox for that.
    flag->sent.fetch_add(1);
    return send(client, std::move(text));
  }
  // The word of each status and "picture" for each preview sent to the client, in order.
  std::vector<std::string> told(std::uint64_t client) {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    // Looking up a client that was sent nothing adds an empty list for it, so the answer is an
    // empty vector.
    for (const std::string& text : sent[client]) {
      if (text.find(R"("type":"annotation_preview")") != std::string::npos) out.push_back("picture");
      // The pattern includes the quotes around the value, so a state has to match as a whole word.
      // A text that is neither a picture nor one of these four states leaves no trace in the
      // result.
      for (const char* state : {"ready", "permission_required", "preview_unavailable", "stopped"})
        if (text.find(std::string(R"("state":")") + state + '"') != std::string::npos) out.push_back(state);
    }
    return out;
  }
  std::string last(std::uint64_t client) {
    std::lock_guard lock(mutex);
    // An empty string for a client with no texts makes a find() expectation fail cleanly, where
    // back() on an empty vector would be undefined.
    return sent[client].empty() ? std::string() : sent[client].back();
  }
  std::mutex mutex;
  std::map<std::uint64_t, std::vector<std::string>> sent;
};

// Builds a host with its fakes and plays the remotes by client number. The callbacks given to the
// host hold `this`, so a fixture must stay where it was made. The host is declared after the flags
// and logs those callbacks use, and so is destroyed before them.
struct Fixture {
  std::shared_ptr<PanelLog> panel = std::make_shared<PanelLog>();
  std::shared_ptr<CaptureLog> capture = std::make_shared<CaptureLog>();
  std::shared_ptr<FakeOutbox> outbox = std::make_shared<FakeOutbox>();
  bool allowed = true;
  int asked = 0;
  std::vector<std::string> log;  // the take's annotation log, a word per event
  AnnotationContext context;
  std::unique_ptr<AnnotationHost> host;

  // With an outbox passed in, the host talks to that one and the fixture's own `outbox` stays
  // empty.
  explicit Fixture(std::shared_ptr<Outbox> through = nullptr) {
    context.display = AnnotationContext::Display{2, "Studio Display"};
    context.prompter_window = 41;
    // The word is picked by the index of the event's alternative: index 2 gives "delta". A new or
    // moved alternative in the event needs the same change in `kWords`.
    context.sink = [this](record::AnnotationEvent event) {
      static constexpr const char* kWords[] = {"started", "snapshot", "delta", "stopped"};
      log.push_back(kWords[event.what.index()]);
    };
    host = std::make_unique<AnnotationHost>(
        std::make_unique<FakePanel>(panel), std::make_shared<FakeCapture>(capture),
        through ? through : std::shared_ptr<Outbox>(outbox), [this] { return allowed; },
        [this] {
          // Asking is counted and never grants anything; a test changes `allowed` itself.
          ++asked;
          return false;
        });
  }

  std::string command(std::uint64_t client, std::string_view name) { return host->command(client, name, context); }
  // Stroke ids are made from the revision and a counter, so revision 5 with three strokes holds
  // s5-0, s5-1 and s5-2, and no two revisions share a stroke. The answer is the host's: false when
  // the message didn't come from the remote that draws.
  bool delta(std::uint64_t client, std::uint64_t revision, std::size_t strokes = 1) {
    AnnotationDelta data;
    data.revision = revision;
    for (std::size_t i = 0; i < strokes; ++i) {
      AnnotationStroke stroke;
      stroke.id = "s" + std::to_string(revision) + "-" + std::to_string(i);
      stroke.color_hex = "#FF0000";
      stroke.normalized_width = 0.01;
      stroke.points = {{0.1, 0.1, 1, 0}, {0.2, 0.2, 1, 0.1}};
      data.upserted_strokes.push_back(stroke);
      data.stroke_order.push_back(stroke.id);
    }
    // Every remote sends the same session id, so the client number alone decides whose message it
    // is.
    return host->delta(client, AnnotationDeltaMessage{"annotation_delta", session, data}, context);
  }
  bool overlay_shown() const { return host->overlay.shown; }
  // Polls instead of comparing once, since the preview may reach its state some time after the
  // command has returned.
  bool preview_is(const PreviewState& state) {
    return eventually([&] { return host->preview_state() == state; });
  }

  format::Uuid session = *format::Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
};

// A second start from the same client is a resume and leaves the stroke on the panel; a start from
// another client clears it and moves the connection. The late delta of client 1 is then refused
// and not counted, so `received` stays at 1.
TEST(AnnotationHost, TheDrawingRemoteResumesKeepingItsStrokesAndAnotherTakesOverAfresh) {
  Fixture f;
  EXPECT_EQ(f.command(1, "annotation_start"), "started");
  EXPECT_EQ(f.outbox->told(1), (std::vector<std::string>{"ready"}));
  EXPECT_NE(f.outbox->last(1).find(R"("targetDisplayName":"Studio Display")"), std::string::npos);
  EXPECT_TRUE(f.preview_is({PreviewState::On{}}));
  EXPECT_EQ(f.capture->excluded, (std::vector<std::uint32_t>{41, 900}));
  EXPECT_TRUE(f.delta(1, 1));
  EXPECT_EQ(f.panel->strokes_shown, 1u);

  EXPECT_EQ(f.command(1, "annotation_start"), "resumed");
  EXPECT_EQ(f.panel->strokes_shown, 1u);
  EXPECT_EQ(f.command(2, "annotation_start"), "started");
  EXPECT_EQ(f.panel->strokes_shown, 0u);
  EXPECT_FALSE(f.delta(1, 2));
  EXPECT_EQ(f.host->connection(), 2u);
  EXPECT_EQ(f.host->received, 1u);
  // The third word comes from the resume: it is logged as "started" although the command answers
  // "resumed". The fourth is the takeover, and the refused delta adds none.
  EXPECT_EQ(f.log, (std::vector<std::string>{"started", "delta", "started", "started"}));
}

// Three ways for the picture to be missing, each with a fixture of its own: no permission, no
// display, and a capture that refuses. In the first and the last the command still opens a
// session.
TEST(AnnotationHost, PermissionIsAskedForOnceAndAMissingDisplayIsSaid) {
  {
    Fixture f;
    f.allowed = false;
    EXPECT_EQ(f.command(1, "annotation_start"), "permission required");
    EXPECT_EQ(f.command(1, "annotation_start"), "permission required");
    // Two starts lead to one request, while the status goes to the tablet both times.
    EXPECT_EQ(f.asked, 1);
    EXPECT_EQ(f.outbox->told(1), (std::vector<std::string>{"permission_required", "permission_required"}));
    EXPECT_EQ(f.host->preview_state(), (PreviewState{PreviewState::Failed{std::string(kPermissionRequired)}}));
    EXPECT_TRUE(f.delta(1, 1));  // the remote still draws
  }
  {
    Fixture f;
    f.panel->can_show = false;
    EXPECT_EQ(f.command(1, "annotation_start"), "no display");
    EXPECT_EQ(f.outbox->told(1), (std::vector<std::string>{"ready", "preview_unavailable"}));
    EXPECT_NE(f.outbox->last(1).find(kDisplayUnavailable), std::string::npos);
    EXPECT_EQ(f.host->preview_state(), (PreviewState{PreviewState::Failed{std::string(kDisplayUnavailable)}}));
    // Without a shown overlay the capture isn't even tried.
    EXPECT_EQ(f.capture->started(), 0);
  }
  {
    Fixture f;
    f.capture->refuse = "The display went away.";
    // The command answers before the capture's refusal is known, so the failure shows up only in
    // the state and in a second status.
    EXPECT_EQ(f.command(1, "annotation_start"), "started");
    EXPECT_TRUE(f.preview_is({PreviewState::Failed{"The display went away."}}));
    // The state and the status to the tablet are waited for separately, since one may be visible
    // before the other. The host's state holds the capture's own words, the tablet gets
    // `kPreviewStopped`.
    EXPECT_TRUE(eventually([&] { return f.outbox->told(1).size() == 2; }));
    EXPECT_NE(f.outbox->last(1).find(kPreviewStopped), std::string::npos);
  }
}

// The first stop comes while nobody draws and gets the same answer as a stop from the wrong
// remote. None of the refused commands or deltas leaves a word in the log.
TEST(AnnotationHost, OnlyTheDrawingRemoteStopsPausesOrDraws) {
  Fixture f;
  EXPECT_EQ(f.command(2, "annotation_stop"), "not the annotating peer");
  EXPECT_EQ(f.command(1, "annotation_start"), "started");
  EXPECT_EQ(f.command(2, "annotation_stop"), "not the annotating peer");
  EXPECT_EQ(f.command(2, "annotation_pause_preview"), "not the annotating peer");
  EXPECT_FALSE(f.delta(2, 1));
  EXPECT_EQ(f.host->connection(), 1u);
  EXPECT_EQ(f.command(1, "annotation_sparkle"), "unknown annotation_sparkle");
  EXPECT_EQ(f.log, (std::vector<std::string>{"started"}));
}

// Revision 5 is drawn with one stroke. The second 5, with three strokes, and the 4, with two, are
// accepted but leave the panel at 1, so `applied` is 1 where `received` is 3. The answer true
// therefore means accepted, not drawn.
TEST(AnnotationHost, OnlyNewerRevisionsAreDrawnButEveryMessageIsRecorded) {
  Fixture f;
  f.command(1, "annotation_start");
  EXPECT_TRUE(f.delta(1, 5));
  EXPECT_TRUE(f.delta(1, 5, 3));
  EXPECT_TRUE(f.delta(1, 4, 2));
  EXPECT_EQ(f.panel->strokes_shown, 1u);
  EXPECT_EQ(f.host->received, 3u);
  EXPECT_EQ(f.host->applied, 1u);
  EXPECT_EQ(f.log, (std::vector<std::string>{"started", "delta", "delta", "delta"}));
}

// A stop hides the overlay without emptying it. Since it also gives up the connection, the same
// client's next start is "started" and not "resumed", and that is what clears the stroke.
TEST(AnnotationHost, StoppingKeepsTheStrokesUntilAFreshStart) {
  Fixture f;
  f.command(1, "annotation_start");
  f.delta(1, 1);
  EXPECT_EQ(f.command(1, "annotation_stop"), "stopped");
  EXPECT_EQ(f.host->connection(), std::nullopt);
  EXPECT_TRUE(f.preview_is({PreviewState::Off{}}));
  EXPECT_EQ(f.panel->strokes_shown, 1u);
  EXPECT_FALSE(f.overlay_shown());
  EXPECT_EQ(f.command(1, "annotation_start"), "started");
  EXPECT_EQ(f.panel->strokes_shown, 0u);
}

// Unlike the remote's own stop, this one sends the remote a status with `kStoppedHere` and sets
// the overlay's pause, which the next start lifts.
TEST(AnnotationHost, ThePersonsStopEndsTheSessionAndKeepsTheOverlayAwayUntilTheNextStart) {
  Fixture f;
  f.command(1, "annotation_start");
  f.host->operator_stop(f.context);
  EXPECT_EQ(f.outbox->told(1), (std::vector<std::string>{"ready", "stopped"}));
  EXPECT_NE(f.outbox->last(1).find(kStoppedHere), std::string::npos);
  EXPECT_TRUE(f.host->overlay.paused);
  EXPECT_FALSE(f.delta(1, 1));  // the session is over: nothing drawn, nothing recorded
  EXPECT_EQ(f.host->operator_stops, 1u);
  EXPECT_EQ(f.log, (std::vector<std::string>{"started", "stopped"}));

  EXPECT_EQ(f.command(1, "annotation_start"), "started");
  EXPECT_FALSE(f.host->overlay.paused);
  EXPECT_TRUE(f.delta(1, 2));
  EXPECT_EQ(f.panel->strokes_shown, 1u);
}

// A pause ends the picture but not the session, so a delta is still applied and the next start is
// a resume. The count of 2 shows that resuming begins a new capture run.
TEST(AnnotationHost, APausedPreviewKeepsDrawingAndAResumeRestartsThePicture) {
  Fixture f;
  f.command(1, "annotation_start");
  EXPECT_TRUE(f.preview_is({PreviewState::On{}}));
  EXPECT_EQ(f.command(1, "annotation_pause_preview"), "preview paused");
  EXPECT_TRUE(f.preview_is({PreviewState::Paused{}}));
  EXPECT_TRUE(f.delta(1, 1));
  EXPECT_EQ(f.host->applied, 1u);
  EXPECT_EQ(f.command(1, "annotation_start"), "resumed");
  EXPECT_TRUE(f.preview_is({PreviewState::On{}}));
  EXPECT_EQ(f.capture->started(), 2);
}

TEST(AnnotationHost, PicturesOfAnEndedOrTakenOverSessionAreDropped) {
  Fixture f;
  f.command(1, "annotation_start");
  ASSERT_TRUE(f.preview_is({PreviewState::On{}}));
  f.capture->picture();
  EXPECT_EQ(f.outbox->told(1), (std::vector<std::string>{"ready", "picture"}));
  // Copied now because the second start puts its own callback in this place.
  record::feedback::OnEncodedPreview first_run = f.capture->on_picture;

  f.command(2, "annotation_start");  // a takeover: the first run's late pictures belong to remote 1's session
  // Waiting for the second start makes sure that the first run's picture really arrives after the
  // takeover.
  ASSERT_TRUE(eventually([&] { return f.capture->started() == 2; }));
  first_run({{0xff, 0xd8}, 1280, 720, 2});
  EXPECT_EQ(f.outbox->told(1), (std::vector<std::string>{"ready", "picture"}));

  f.host->stop_session();
  // The fake keeps the second run's callback after the stop, so this delivers a picture to a
  // session that has ended; remote 2 still has only its status.
  f.capture->picture();
  EXPECT_EQ(f.outbox->told(2), (std::vector<std::string>{"ready"}));
}

// Here the texts go into a real client queue that nothing writes out, so the first picture is
// still pending when the second arrives.
TEST(AnnotationHost, APictureStillBeingWrittenMakesTheNextOneSkipped) {
  server::testing::Remotes remotes;
  server::testing::Remote remote = remotes.connect(true);
  remotes.shared->admit(remote.id);
  // Empties what admission has queued, so that the texts counted at the end begin with the
  // annotation status.
  remote.queue.drain();
  Fixture f(server_outbox(server::ServerHandle(remotes.shared)));
  f.command(remote.id, "annotation_start");
  ASSERT_TRUE(f.preview_is({PreviewState::On{}}));
  f.capture->picture();
  f.capture->picture();
  // Nothing has left the queue yet, hence 0, and the second picture is the 1 that was skipped.
  EXPECT_EQ(f.host->preview_counts(), (PreviewCounts{0, 1}));
  const std::vector<std::string> queued = remote.texts();
  ASSERT_EQ(queued.size(), 2u);  // the status, then one picture
  EXPECT_NE(queued[1].find(R"("type":"annotation_preview")"), std::string::npos);
}

}  // namespace annotation_test
}  // namespace corvelin::app::controllers::annotation
