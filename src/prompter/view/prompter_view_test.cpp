/*
 * Exercises the prompter view with messages fed through an in-memory channel, effects recorded in
 * the fixture and a clock that moves only when a test adds to it. A test builds the view with
 * make, queues messages with send, runs passes with tick and compares what was recorded. Tests
 * that need drawing wrap the view's render in a test window and draw it explicitly. The stall
 * setting is checked apart from the fixture, through the environment variable.
 */
#include "prompter/view/prompter_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "core/unbounded_channel.h"
#include "ui/testing/test_app.h"
#include "ui/testing/test_fonts.h"
#include "ui/testing/test_window.h"

namespace corvelin::prompter {
namespace {

using namespace std::chrono_literals;

// A view over a test application, its time moved by hand, its reports and effects recorded.
class ViewTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp skips the test body, so no test lays text out without these fonts.
  void SetUp() override { ASSERT_TRUE(ui::testing::register_test_fonts()); }

  // May be called again within a test: channel and view are replaced, while the recorded reports
  // and counters carry on.
  void make(Options options = {}) {
    auto [sender, receiver] = make_unbounded_channel<Inbound>();
    sender_.emplace(std::move(sender));
    ViewEffects effects;
    effects.tell = [this](const FromPrompter& r) { reports_.push_back(r); };
    effects.place = [this](const Placement& p) { placed_.push_back(p); };
    effects.reveal = [this] { ++reveals_; };
    effects.quit = [this] { ++quits_; };
    effects.start_watchdog = [this] { ++watchdogs_; };
    // Left empty, frame_ stands for no window, and tick then skips watching for moves.
    effects.window_frame = [this]() -> std::optional<Frame> { return frame_; };
    view_ = t_.app->new_entity<PrompterView>([&](ui::Context<PrompterView>&) {
      return PrompterView(options, std::move(receiver), NativeWindow{}, std::string("svc"), effects);
    });
    (void)view_->update([this](PrompterView& v, ui::Context<PrompterView>&) {
      // Starting at the view's own start makes its seconds equal to the time a test has added.
      clock_ = v.start;
      v.now = [this] { return clock_; };
    });
  }

  void send(ToPrompter message) { sender_->send(Inbound{std::make_unique<ToPrompter>(std::move(message))}); }
  bool tick() {
    return *view_->update([](PrompterView& v, ui::Context<PrompterView>& cx) { return v.tick(cx); });
  }
  // The result is dereferenced, so f must return a value; callers that only change the view return
  // 0.
  template <class F>
  auto with(F f) {
    return *view_->update([&](PrompterView& v, ui::Context<PrompterView>&) { return f(v); });
  }
  template <class T>
  std::size_t count() const {
    std::size_t n = 0;
    // Each comparison adds 0 or 1.
    for (const auto& r : reports_) n += std::holds_alternative<T>(r.value);
    return n;
  }

  ui::TestApp t_;
  std::optional<ChannelSender<Inbound>> sender_;
  std::optional<ui::Entity<PrompterView>> view_;
  std::vector<FromPrompter> reports_;
  std::vector<Placement> placed_;
  int reveals_ = 0;
  int quits_ = 0;
  int watchdogs_ = 0;
  std::optional<Frame> frame_;
  PrompterView::Clock::time_point clock_;
};

TEST_F(ViewTest, HelloOnceThenMessagesPlaceAndRevealOnlyOnChange) {
  make();
  const ToPrompter place{ToPrompter::Place{PlaceMode::floating, Frame{10, 20, 640, 360}}};
  send(place);
  send(place);
  send(ToPrompter{ToPrompter::Show{}});
  send(ToPrompter{ToPrompter::Show{}});
  // The clock stands still between the two passes, so anything the second one sends can't be due
  // to elapsed time.
  EXPECT_TRUE(tick());
  EXPECT_TRUE(tick());
  ASSERT_FALSE(reports_.empty());
  // Looking at the front checks the order as well: hello has to precede the first state report.
  const auto* hello = std::get_if<FromPrompter::Hello>(&reports_.front().value);
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->video, "svc");
  EXPECT_FALSE(hello->excludedBySelf);
  EXPECT_EQ(count<FromPrompter::Hello>(), 1u);
  ASSERT_EQ(placed_.size(), 1u) << "the same placement twice is placed once";
  EXPECT_EQ(placed_[0].frame, (Frame{10, 20, 640, 360}));
  EXPECT_EQ(reveals_, 1);
  // The first pass reports at once; the next within 100 ms does not.
  EXPECT_EQ(count<FromPrompter::State>(), 1u);
}

TEST_F(ViewTest, ReportCadenceFollowsWhatMoves) {
  make();
  EXPECT_TRUE(tick());
  EXPECT_EQ(count<FromPrompter::State>(), 1u);
  clock_ += 50ms;
  tick();
  EXPECT_EQ(count<FromPrompter::State>(), 1u) << "idle: every 100 ms";
  // Now exactly 100 ms after the first report; the gap counts as reached when equal.
  clock_ += 50ms;
  tick();
  EXPECT_EQ(count<FromPrompter::State>(), 2u);
  with([](PrompterView& v) {
    v.model.playing = true;
    return 0;
  });
  // One millisecond over the busy gap and well under the idle one, so only the busy rate can
  // explain a report.
  clock_ += 34ms;
  tick();
  EXPECT_EQ(count<FromPrompter::State>(), 3u) << "playing: every 33 ms";
}

TEST_F(ViewTest, FloatingMovesAreReportedOnceAfterTheyStop) {
  make();
  send(ToPrompter{ToPrompter::Place{PlaceMode::floating, Frame{0, 0, 640, 360}}});
  // Differs from the placement just sent, as if the window had already been moved by hand.
  frame_ = Frame{5, 5, 640, 360};
  tick();
  for (int k = 0; k < 5; ++k) {  // dragged: a new frame every 100 ms
    clock_ += 100ms;
    frame_->x += 10;
    tick();
  }
  EXPECT_EQ(count<FromPrompter::Moved>(), 0u);
  // The last change was seen at 500 ms; this pass, at 800 ms, is only 300 ms later and still too
  // soon.
  clock_ += 300ms;
  tick();
  EXPECT_EQ(count<FromPrompter::Moved>(), 0u);
  // At 900 ms the frame has been still for exactly the 400 ms needed.
  clock_ += 100ms;
  tick();
  ASSERT_EQ(count<FromPrompter::Moved>(), 1u);
  clock_ += 1s;
  tick();
  EXPECT_EQ(count<FromPrompter::Moved>(), 1u) << "the same frame is reported once";
  // The application placing the window where it now is does nothing.
  send(ToPrompter{ToPrompter::Place{PlaceMode::floating, *frame_}});
  // The report stored this frame as the applied placement, so the message compares equal and place
  // isn't called a second time.
  tick();
  EXPECT_EQ(placed_.size(), 1u);

  // External windows are not watched.
  send(ToPrompter{ToPrompter::Place{PlaceMode::external, Frame{0, 0, 1920, 1080}}});
  tick();
  frame_->x += 100;
  // In floating mode the first of these passes would see the change and the second, 500 ms later,
  // would report it.
  for (int k = 0; k < 3; ++k) {
    clock_ += 500ms;
    tick();
  }
  EXPECT_EQ(count<FromPrompter::Moved>(), 1u);
}

TEST_F(ViewTest, QuitAndTheEndOfInputEndTheProgram) {
  const auto folder = std::filesystem::temp_directory_path() / "prompter_view_test";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  Options options;
  options.frame_log = folder / "quit.csv";
  make(options);
  send(ToPrompter{ToPrompter::Quit{}});
  // Queued behind quit, to show that the rest of the queue is left alone.
  send(ToPrompter{ToPrompter::Play{}});
  EXPECT_FALSE(tick());
  EXPECT_EQ(quits_, 1);
  // The watchdog belongs to the application going away; an orderly quit doesn't start it.
  EXPECT_EQ(watchdogs_, 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "quit.csv"));
  EXPECT_FALSE(with([](PrompterView& v) { return v.model.playing; })) << "lines after quit are not applied";

  options.frame_log = folder / "gone.csv";
  make(options);
  // Dropping the only sender closes the channel, so the view learns of the end without any
  // message.
  sender_.reset();  // the application has gone
  EXPECT_FALSE(tick());
  // The counter still holds the quit from the first half, so one more makes 2.
  EXPECT_EQ(quits_, 2);
  EXPECT_EQ(watchdogs_, 1);
  EXPECT_TRUE(with([](PrompterView& v) { return v.app_gone; }));
  EXPECT_TRUE(std::filesystem::exists(folder / "gone.csv"));
  std::filesystem::remove_all(folder);
}

TEST_F(ViewTest, RenderStepsOnlyAfterShowAndNoFasterThanThePace) {
  Options options;
  // At this pace a step needs about 29.3 ms since the last one: 1/30 s less the 4 ms of slack.
  options.pace = 30;
  make(options);
  ui::TestWindow window([&](ui::Window& w) {
    return *view_->update([&](PrompterView& v, ui::Context<PrompterView>& cx) { return v.render(w, cx); });
  });
  send(ToPrompter{ToPrompter::Script{{"one two three"}, false}});
  tick();
  window.draw();
  EXPECT_EQ(with([](PrompterView& v) { return v.stepped_at; }), 0) << "not stepped before show";
  // Render returns before the layout while the model isn't shown, although the script has already
  // arrived.
  EXPECT_FALSE(with([](PrompterView& v) { return static_cast<bool>(v.text_layout); }));

  send(ToPrompter{ToPrompter::Show{}});
  tick();
  clock_ += 100ms;
  window.draw();
  EXPECT_DOUBLE_EQ(with([](PrompterView& v) { return v.stepped_at; }), 0.1);
  EXPECT_TRUE(with([](PrompterView& v) { return v.model.layout_known; }));
  clock_ += 20ms;  // under 1/30 - 0.004 s
  window.draw();
  EXPECT_DOUBLE_EQ(with([](PrompterView& v) { return v.stepped_at; }), 0.1);
  // The draw at 20 ms took no step, so the gap is still counted from 0.1 s: 35 ms, enough to step
  // at 0.135.
  clock_ += 15ms;
  window.draw();
  EXPECT_DOUBLE_EQ(with([](PrompterView& v) { return v.stepped_at; }), 0.135);
}

TEST_F(ViewTest, CancellingTheCountdownStopsPlay) {
  make();
  with([](PrompterView& v) {
    v.model.countdown = Countdown{3, 1};
    v.model.playing = true;
    // Without the count-down, cancelling at 2 would add 1.5 s of play; with it, elapsed must stay
    // at 0.
    v.model.playing_since = 0.5;
    v.cancel_countdown(2);
    return 0;
  });
  EXPECT_FALSE(with([](PrompterView& v) { return v.model.countdown.has_value() || v.model.playing; }));
  EXPECT_EQ(with([](PrompterView& v) { return v.model.elapsed; }), 0) << "a count-down's time is no play";
}

// Over video in the "Capture" mode the stage may be composited as a picture; its count-down's button still
// takes the press, at the same place, in every blend mode.
TEST_F(ViewTest, TheCountdownCancelsByItsButtonInEveryBlendMode) {
  make();
  ui::TestWindow window(
      [&](ui::Window& w) {
        return *view_->update([&](PrompterView& v, ui::Context<PrompterView>& cx) { return v.render(w, cx); });
      },
      {400, 360});
  send(ToPrompter{ToPrompter::Show{}});
  tick();
  // The first point down the window's middle where a press cancels the count, if any.
  const auto cancelling_at = [&](const char* blend) -> std::optional<float> {
    // Probes every 2 pixels and sets the state afresh each time, so no earlier press can influence
    // the next one.
    for (float y = 0; y < 360; y += 2) {
      with([&](PrompterView& v) {
        v.model.overlay.mode = OverlayMode::capture;
        v.model.overlay.blendModeRaw = blend;
        v.model.countdown = Countdown{3, 100};
        return 0;
      });
      // Drawn before the pointer events, so that they meet a tree built from the state just set.
      window.draw();
      window.move({200, y});
      window.press({200, y});
      window.release({200, y});
      if (!with([](PrompterView& v) { return v.model.countdown.has_value(); })) return y;
    }
    // No press cancelled anything. The plain case is asserted to hold a value, so an empty result
    // for another mode fails the comparison.
    return std::nullopt;
  };
  const std::optional<float> normal = cancelling_at("normal");
  ASSERT_TRUE(normal) << "the button takes the press over plain video";
  // Half of the 360-pixel height, where the number is centred.
  EXPECT_GT(*normal, 180) << "under the number";
  for (const char* blend : {"multiply", "screen", "overlay", "softLight"}) {
    // Equal heights show that the input layer places its button where the composited stage draws
    // it.
    EXPECT_EQ(cancelling_at(blend), normal) << blend;
  }
}

TEST(StallPeriod, ReadsOnlyAWholeNumber) {
  // "two" and the empty text give no number at all, "2s" leaves a character unread, and "-1"
  // parses but isn't positive.
  const std::vector<std::pair<const char*, std::optional<double>>> cases = {
      {"2", 2.0}, {"0.5", 0.5}, {"two", std::nullopt}, {"2s", std::nullopt}, {"", std::nullopt}, {"-1", std::nullopt}};
  for (const auto& [text, period] : cases) {
    ::setenv("CORVELIN_PROMPTER_STALL", text, 1);
    EXPECT_EQ(stall_period(), period) << text;
  }
  ::unsetenv("CORVELIN_PROMPTER_STALL");
  // An unset variable takes a path of its own: getenv returns null, unlike for the empty text
  // above.
  EXPECT_EQ(stall_period(), std::nullopt);
}

}  // namespace
}  // namespace corvelin::prompter
