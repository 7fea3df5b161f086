/*
 * Drives voice follow's controls on a headless editor whose prompter room talks to a fake helper,
 * then draws the card against golden pictures. The fixture's tests change the state directly or
 * through the editor's methods, and look at three results: the editor's state, the settings file
 * and the messages the helper received. Messages are collected since the previous collection, so a
 * test that cares about one action first discards what came before it. The golden test needs no
 * editor, as it builds the card data itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/prompter_view/prompter_view.h"
#include "app/editor/testing/headless_editor.h"
#include "app/prompter/testing/fake_helper.h"
#include "app/prompter/voice_controls.h"
#include "app/shell/fonts.h"
#include "core/testing/checkout.h"
#include "media/jobs/model_store.h"
#include "record/prompter/video_sender.h"
#include "ui/style/colour.h"
#include "ui/testing/golden.h"
#include "ui/window/render_image.h"

namespace corvelin::app::editor::voice_controls_tests {
namespace {

namespace cp = corvelin::prompter;
using cp::ToPrompter;
using editor::testing::HeadlessEditor;
using prompter::testing::FakeHelper;
using prompter::testing::of_kind;
using transcript::model_download::Download;
using transcript::model_download::ModelPrompt;

class VoiceControls : public ::testing::Test {
 protected:
  void SetUp() override {
    h.start();
    h.with([&](Editor& e) {
      // Executable, screen reader and room are all replaced before prompter_set_output runs below,
      // so that call already works with the fake helper, an empty screen list and an idle video
      // sender.
      e.surroundings.executable = helper.executable;
      e.prompter.read_screens = [] { return std::vector<prompter::Screen>{}; };
      e.prompter.room = prompter::PrompterRoom(std::make_shared<cp::VideoSender>(cp::VideoSender::create_idle()));
    });
    h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_set_output(cp::PlaceMode::floating, cx); });
    (void)sent();
  }
  void TearDown() override {
    // The room is stopped while the editor and the helper both still exist, as the members are
    // destroyed only after TearDown.
    h.with([](Editor& e) { e.prompter.room.stop(); });
  }

  // Hands since_last a way to send through the same room, so whatever it sends takes the same
  // route as the messages being collected.
  std::vector<ToPrompter> sent() {
    return helper.since_last([&](const ToPrompter& m) { h.with([&](Editor& e) { e.prompter.room.send(m); }); });
  }
  void tweak(int kind, int step) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) { e.prompter_voice_tweak(kind, step, cx); });
  }
  // Calls the card's handler directly with a button's id; no drawn button is clicked.
  void press(const std::string& id) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) { prompter_view::voice_card_press(e, id, cx); });
  }
  // Reads the whole file from disk; a missing file gives an empty string.
  std::string settings_text() {
    std::ifstream in(h.settings_file());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Works the card out from the current state each time, so it always reflects the last change.
  std::optional<prompter::VoiceCard> card() {
    return h.with([](Editor& e) { return prompter::voice_card(e.prompter.voice); });
  }

  HeadlessEditor h;
  FakeHelper helper;
};

TEST_F(VoiceControls, StepsOfTuningAreSavedAndToldAndAStepIntoALimitDoesNothing) {
  // Here looks is the expected number of Look messages, and also tells whether a save is expected:
  // 0 means the step ran into a limit.
  struct Case {
    int kind;
    int step;
    double start;
    double expected;
    std::size_t looks;
  };
  // One step from 0.97 strictness stops at the upper limit 1.0, and one step down from 0.30
  // lookahead gives 0.25. The other two rows start at a limit, 1.0 and 0.0, and must stay there in
  // silence.
  const Case cases[] = {
      {0, +1, 0.97, 1.0, 1},
      {0, +1, 1.0, 1.0, 0},
      {1, -1, 0.30, 0.25, 1},
      {1, -1, 0.0, 0.0, 0},
  };
  for (const Case& c : cases) {
    h.with([&](Editor& e) {
      (c.kind == 0 ? e.prompter.voice.config.strictness : e.prompter.voice.config.lookahead_seconds) = c.start;
      // Filled in beforehand, so that finding it empty afterwards proves the tweak cleared it.
      e.prompter.voice.sent = prompter::VoiceSent{};
    });
    // With the file removed, its existence after the step shows that this very case saved it.
    std::filesystem::remove(h.settings_file());
    tweak(c.kind, c.step);
    h.with([&](Editor& e) {
      const auto& config = e.prompter.voice.config;
      // The comparison is exact, so a step has to land on 0.25 itself and not on a nearby double.
      EXPECT_EQ(c.kind == 0 ? config.strictness : config.lookahead_seconds, c.expected) << c.start;
      const auto& look = e.prompter.settings.look;
      if (c.looks > 0) {
        EXPECT_EQ(c.kind == 0 ? look.voiceSyncStrictness : look.voiceSyncLookaheadSeconds, c.expected);
      }
      EXPECT_EQ(e.prompter.voice.sent.has_value(), c.looks == 0) << "a fresh voice message is due after a change";
    });
    EXPECT_EQ(std::filesystem::exists(h.settings_file()), c.looks > 0) << c.start;
    // Collecting here also empties the list for the next case.
    EXPECT_EQ(of_kind<ToPrompter::Look>(sent()).size(), c.looks) << c.start;
  }
}

TEST_F(VoiceControls, HighlightingGoesToTheLookAndArmingOnLaunchIsAKeyOnlyWhileOn) {
  // Kinds 3 and 4 flip their setting and ignore the step, hence the 0. Highlighting starts on, so
  // one flip turns it off.
  tweak(3, 0);
  const auto looks = of_kind<ToPrompter::Look>(sent());
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_FALSE(looks[0].look.voiceKaraokeEnabled);

  tweak(4, 0);
  EXPECT_NE(settings_text().find("\"voiceSyncArmOnLaunch\" : true"), std::string::npos) << settings_text();
  // The second flip must take the key out of the file; a stored false would fail the search below.
  tweak(4, 0);
  EXPECT_EQ(settings_text().find("voiceSyncArmOnLaunch"), std::string::npos) << settings_text();
  EXPECT_FALSE(h.with([](Editor& e) { return e.prompter.voice.arm_on_launch; }));
}

TEST_F(VoiceControls, SwitchingOffTellsTheHelperAndNotNowPutsTheCardOffUntilVoiceFollowIsOnAgain) {
  // The model state is set by hand, so the test doesn't depend on a model check.
  h.with([](Editor& e) { e.prompter.voice.model = prompter::VoiceModel::missing; });
  EXPECT_FALSE(card().has_value()) << "voice follow is off";
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_voice_toggle(cx); });
  ASSERT_TRUE(card().has_value());
  EXPECT_EQ(card()->buttons.front().id, "prompter-voice-download");
  EXPECT_TRUE(card()->privacy_link);
  (void)sent();

  ::testing::internal::CaptureStderr();
  // Voice follow is on here, so "not now" goes through the toggle and switches it off.
  press("prompter-voice-not-now");
  EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with("corvelin-app: voice follow off\n"));
  EXPECT_FALSE(h.with([](Editor& e) { return e.prompter.voice.on; }));
  EXPECT_FALSE(card().has_value());
  // Exactly one voice message is allowed: off, word 0, with the highlighting choice still at its
  // initial true.
  EXPECT_EQ(of_kind<ToPrompter::Voice>(sent()),
            (std::vector<ToPrompter::Voice>{{false, cp::VoiceSyncState::off, 0, true}}));

  // Switching on clears not_now, which alone was enough to keep the card away while the model is
  // missing.
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_voice_toggle(cx); });
  EXPECT_TRUE(card().has_value()) << "the model is still missing";
}

TEST_F(VoiceControls, CancelEndsTheDownloadAsCancelledAndTheOfferComesBack) {
  // The install never finishes by itself: it loops until the watch is cancelled and then returns
  // an error. That error must still be told apart from a real failure.
  h.with([](Editor& e) {
    e.prompter.voice.on = true;
    e.prompter.voice.model = prompter::VoiceModel::missing;
    // An install that waits to be stopped.
    e.prompter.voice.model_prompt.stage = ModelPrompt::Downloading{
        Download::start([](net::DownloadWatch& watch, const ParakeetModels::OnFile&) -> Result<void, MediaError> {
          while (!watch.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return unexpected(MediaError{MediaError::Unreadable{"model", "stopped"}});
        })};
  });
  ASSERT_TRUE(card().has_value());
  EXPECT_TRUE(card()->text.starts_with("Downloading the speech model · ")) << card()->text;
  EXPECT_EQ(card()->buttons, (std::vector<prompter::VoiceCardButton>{{"prompter-voice-cancel", "Cancel", false}}));

  // Allowed first, so the check after the press shows that cancelling withdrew the permission.
  set_speech_model_download_allowed(true);
  press("prompter-voice-cancel");
  EXPECT_FALSE(speech_model_download_allowed());
  std::optional<transcript::model_download::Finished> finished;
  // The install sees the cancel only the next time it wakes, so the prompt is polled until it
  // reports an ending.
  ASSERT_TRUE(prompter::testing::wait_until([&] {
    finished = h.with([](Editor& e) { return e.prompter.voice.model_prompt.poll(); });
    return finished.has_value();
  }));
  // Although the install returned an error, the ending counts as cancelled, and the card goes back
  // to the offer without a failure message.
  EXPECT_EQ(finished, transcript::model_download::Finished::Cancelled);
  ASSERT_TRUE(card().has_value());
  EXPECT_TRUE(card()->text.starts_with("Voice Follow needs the Parakeet speech model (661 MB")) << card()->text;
}

TEST_F(VoiceControls, AFailureShowsItsMessageAndNotNowTurnsItBackIntoTheOffer) {
  h.with([](Editor& e) { e.prompter.voice.model_prompt.stage = ModelPrompt::Failed{"The disk is full."}; });
  ASSERT_TRUE(card().has_value()) << "a failure shows even while voice follow is off";
  EXPECT_EQ(card()->text, "The speech model didn't download: The disk is full.");
  EXPECT_EQ(card()->buttons.front(), (prompter::VoiceCardButton{"prompter-voice-download", "Retry", true}));
  press("prompter-voice-not-now");
  // Voice follow is off in this test, so "not now" must not reach the toggle: that would switch it
  // on and clear not_now again.
  EXPECT_TRUE(h.with([](Editor& e) {
    return std::holds_alternative<ModelPrompt::Asking>(e.prompter.voice.model_prompt.stage) && e.prompter.voice.not_now;
  }));
  EXPECT_FALSE(card().has_value());
}

// The card in each download stage, drawn as the editor draws it, at scales 1 and 2 in the application's fonts
// (rewrite the goldens under src/app/editor/goldens with CORVELIN_UPDATE_GOLDENS=1 after checking them).
using VoiceCardGolden = drawing::testing::GoldenCanvas;

// The asking and failed cards come from voice_card. The downloading one is written out by hand, so
// no download has to run and its figures never vary: 40% of 661 MB is 264.4, shown as 264.
TEST_F(VoiceCardGolden, AskingDownloadingAndFailedAtBothScales) {
  prompter::VoiceUi asking;
  asking.on = true;
  asking.model = prompter::VoiceModel::missing;
  prompter::VoiceUi failed;
  failed.model_prompt.stage = ModelPrompt::Failed{"The connection was lost."};
  const std::vector<prompter::VoiceCard> cards = {
      *prompter::voice_card(asking),
      // The downloading text as `DownloadProgress::text` writes it at 40% of the first file.
      prompter::VoiceCard{"Downloading the speech model · File 1 of 4: 264 of 661 MB",
                          {{"prompter-voice-cancel", "Cancel", false}}},
      *prompter::voice_card(failed),
  };
  // A callable rather than a finished element, because each scale needs its own freshly built
  // tree.
  const auto sheet = [&cards] {
    auto marks = std::make_shared<drive::NamedMarks>();
    ui::Div column = ui::div()
                         .size_full()
                         .bg(ui::rgb(0x111111))
                         .font_family(std::string(fonts::kInterfaceFamily))
                         .padding(16)
                         .flex_col()
                         .gap(14);
    for (const prompter::VoiceCard& card : cards)
      column.child(prompter_view::voice_card_view(card, marks, [](const std::string&, ui::Div&) {}));
    return ui::AnyElement(std::move(column));
  };
  for (const float scale : {1.0f, 2.0f}) {
    const ui::Bitmap picture = ui::render_to_image(sheet, {420, 330}, scale);
    // The cast keeps the decimals out of the name, giving prompter_voice_card_x1 and
    // prompter_voice_card_x2.
    const std::string name = "prompter_voice_card_x" + std::to_string(static_cast<int>(scale));
    const ui::testing::GoldenCheck check =
        ui::testing::check_golden(picture, (checkout::source() / "src/app/editor/goldens").string(), name);
    EXPECT_TRUE(check.matched) << name << ": " << check.message;
  }
}

}  // namespace
}  // namespace corvelin::app::editor::voice_controls_tests
