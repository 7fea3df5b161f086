/*
 * Drives the root's listeners without a window or real input: actions go through perform_action
 * and key releases through key_released, on a started headless editor. What a listener did is read
 * in two ways, from the editor's fields and from the text captured while it ran, where an empty
 * string means it reported nothing. Steps within a test build on one another, so their order
 * matters, while each test makes its own editor.
 */
#include "app/editor/main_view/listeners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <string_view>

#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/shell/model/motion.h"
#include "ui/input/keystroke.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::stderr_of;

// Passes a null window, so the listener takes its windowless path. An unanswered action fails the
// expectation inside, but the captured text is still returned to the caller.
template <class A>
std::string perform(HeadlessEditor& h) {
  return stderr_of(
      [&] { h.act([](Editor& e, ui::Context<Editor>& cx) { EXPECT_TRUE(perform_action(A{}, e, nullptr, cx)); }); });
}

// The parse result is dereferenced unchecked, so the key must be one that parse_keystroke accepts.
std::string let_go_of(HeadlessEditor& h, std::string_view key) {
  return stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) { key_released(e, ui::KeyUpEvent{*ui::parse_keystroke(key)}, cx); });
  });
}

std::size_t count(const std::string& text, std::string_view line) {
  std::size_t n = 0;
  // The search resumes one character after the last match, so overlapping matches count too: "aa"
  // is found twice in "aaa".
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(Listeners, EveryActionButQuitOnceModeGraphicsLast) {
  std::set<std::string_view> expected(actions::kNames.begin(), actions::kNames.end());
  expected.erase(actions::Quit::kName);
  const std::set<std::string_view> listened(kListenedActions.begin(), kListenedActions.end());
  // A set drops repeats, so a name listed twice would leave it smaller than the array and go
  // unnoticed by the set comparison that follows.
  EXPECT_EQ(listened.size(), kListenedActions.size());  // none twice
  // Equality works both ways: it fails for an action added without a listener and for a listened
  // name that is no known action.
  EXPECT_EQ(listened, expected);
  EXPECT_EQ(kListenedActions.back(), actions::ModeGraphics::kName);
  EXPECT_EQ(kListenedActions.front(), actions::ShowRecordRoom::kName);
}

TEST(Listeners, WithNoProjectOpenEveryActionIsHeardAndNoneOpensOne) {
  // Registration has to come first, because the loop builds its actions by name; the other tests
  // construct the action types directly.
  ASSERT_TRUE(actions::register_all());
  HeadlessEditor h;
  h.start();
  for (std::string_view name : kListenedActions) {
    auto action = ui::build_action(name);
    ASSERT_TRUE(action) << name;
    // The same editor takes the whole list, so an action meets whatever state the earlier ones
    // left.
    h.act([&](Editor& e, ui::Context<Editor>& cx) { EXPECT_TRUE(perform_action(**action, e, nullptr, cx)) << name; });
  }
  EXPECT_FALSE(h.with([](Editor& e) { return e.state.is_open(); }));
  h.act([](Editor& e, ui::Context<Editor>& cx) { EXPECT_FALSE(perform_action(actions::Quit{}, e, nullptr, cx)); });
}

TEST(Listeners, HoldBeforeInSoundModeSaysHeldOnceHoweverLongTheKeyRepeats) {
  HeadlessEditor h;
  h.start();
  (void)perform<actions::ModeSound>(h);
  std::string said;
  // A held key arrives as the same action again and again; only the first one finds Before
  // released.
  for (int repeat = 0; repeat < 5; ++repeat) said += perform<actions::HoldBefore>(h);
  EXPECT_EQ(count(said, "corvelin-app: Before held (key)\n"), 1u) << said;
  EXPECT_EQ(let_go_of(h, "h"), "corvelin-app: Before let go\n");
  EXPECT_EQ(let_go_of(h, "h"), "");  // a key-up with nothing held
  EXPECT_EQ(h.with([](Editor& e) { return e.before_hold; }), BeforeHold::released);
}

TEST(Listeners, HoldBeforeOutsideSoundModeOnlyLetsGo) {
  HeadlessEditor h;
  h.start();
  EXPECT_EQ(perform<actions::HoldBefore>(h), "");  // Edit mode, nothing held
  // Set directly to give the hold the button as its origin without going through a press.
  h.with([](Editor& e) { e.before_hold = BeforeHold::by_button; });
  EXPECT_EQ(let_go_of(h, "h"), "");  // the key does not end the button's hold
  // The action differs from the key-up: outside Sound mode it releases a hold whatever began it,
  // here the button's, which the key-up had just left alone.
  EXPECT_EQ(perform<actions::HoldBefore>(h), "corvelin-app: Before let go\n");
  EXPECT_EQ(h.with([](Editor& e) { return e.before_hold; }), BeforeHold::released);
}

TEST(Listeners, HoldBeforeInTheRecordingRoomHoldsTheMonitorUntilTheKeyIsLetGo) {
  HeadlessEditor h;
  h.start();
  (void)perform<actions::ShowRecordRoom>(h);
  // The two calls may run in either order, which is harmless because they are identical.
  const std::string said = perform<actions::HoldBefore>(h) + perform<actions::HoldBefore>(h);
  const std::string held = "corvelin-app: monitor Before held (key)\n";
  EXPECT_NE(said.find(held), std::string::npos) << said;
  // First and last match coincide only when there is one; the check above rules out both being
  // npos, which would also compare equal.
  EXPECT_EQ(said.find(held), said.rfind(held)) << "a repeating key holds once: " << said;
  // Modifiers are not looked at.
  EXPECT_NE(let_go_of(h, "shift-h").find("corvelin-app: monitor Before let go\n"), std::string::npos);
  EXPECT_FALSE(h.with([](Editor& e) { return e.monitor_state.before_held; }));
}

TEST(Listeners, TheRoomsAndTheCountDown) {
  HeadlessEditor h;
  h.start();
  (void)perform<actions::ShowRecordRoom>(h);
  // Writing the phase straight into the state gives a count to refuse and cancel without starting
  // a recording.
  h.with([](Editor& e) { e.record.phase = record::Phase{1}; });  // counting down
  (void)perform<actions::ShowEditRoom>(h);
  // The request for the editing room is refused during the count; the same request succeeds below
  // once the count is cancelled.
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::recording);
  EXPECT_EQ(perform<actions::CancelCountdown>(h), "corvelin-app: the count was cancelled; nothing started\n");
  // Silence shows that the first cancel already ended the count.
  EXPECT_EQ(perform<actions::CancelCountdown>(h), "");
  (void)perform<actions::ShowEditRoom>(h);
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::editing);
}

TEST(Listeners, SettingsOpenOnThePageTheyShowedLast) {
  HeadlessEditor h;
  h.start();
  EXPECT_EQ(perform<actions::ToggleSettings>(h), "corvelin-app: settings open on general\n");
  EXPECT_EQ(perform<actions::ToggleSettings>(h), "");
  EXPECT_FALSE(h.with([](Editor& e) { return e.settings_ui.dialog.open; }));
  (void)perform<actions::SettingsSearch>(h);  // closed: nothing asked
  EXPECT_FALSE(h.with([](Editor& e) { return e.settings_ui.focus_search; }));
  // Changed while the dialog is closed, so the next opening must read the stored page and not fall
  // back to general.
  h.with([](Editor& e) { e.settings_ui.dialog.page = settings_dialog::SettingsPage::account; });
  EXPECT_EQ(perform<actions::ToggleSettings>(h), "corvelin-app: settings open on account\n");
}

TEST(Listeners, ToggleAgentReversedHalfWayStartsFromWhereThePanelIs) {
  if (motion::reduce_motion()) GTEST_SKIP() << "the panel jumps under reduced motion";
  HeadlessEditor h;
  h.start();
  h.with([](Editor& e) {
    e.agent.open = false;
    e.agent.width = 340;
  });
  (void)perform<actions::ToggleAgent>(h);
  // Advances the test dispatcher's clock, not real time, so the second toggle lands at exactly
  // half of the 320 ms run.
  h.test_app().dispatcher->advance_clock(ui::Delay::from_milliseconds(160));
  (void)perform<actions::ToggleAgent>(h);
  const agent::AgentUi agent = h.with([](Editor& e) { return e.agent; });
  // The second toggle flips the target back to hidden although the panel is still about 297.5
  // wide.
  EXPECT_FALSE(agent.open);
  // Half of 0.32 s eased out (cubic) is 7/8 of the way.
  EXPECT_NEAR(agent.animation_from, 340 * 0.875f, 0.5f);
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.agentPanel; }), false);
  // The reversal begins its own run, so the width is measured from this start and reaches 0 after
  // a full 320 ms.
  const auto start = *agent.animation_start;
  EXPECT_NEAR(agent_width_at(agent, start + std::chrono::milliseconds(320), false), 0.0f, 1e-3f);
  EXPECT_EQ(agent_width_at(agent, start, true), 0.0f);  // reduced motion: the target at once
}

TEST(Listeners, AddZoomPutsOneAtThePlayheadAndAutoZoomSaysThePanelsLine) {
  testing::OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  open.timeline.playhead = 0.25;
  (void)perform<actions::AddZoom>(h);
  EXPECT_EQ(open.undo_name, "Add Zoom") << testing::notice_of(open).value_or("");
  ASSERT_EQ(open.timeline.selection.size(), 1u);
  const auto* added = open.timeline.lanes->block_of(*open.timeline.selection.begin());
  ASSERT_NE(added, nullptr);
  // Over the playhead, or as near it as the take's stretch allows, on the frame grid.
  EXPECT_LT(added->start.seconds(), 0.25 + 0.05);
  EXPECT_GT(added->end_seconds(), 0.25);
  // Again inside it: already there, nothing added.
  open.timeline.playhead = (added->start_seconds() + added->end_seconds()) / 2;
  (void)perform<actions::AddZoom>(h);
  // A second zoom would carry the same undo name, so it is the notice below that shows the
  // refusal.
  EXPECT_EQ(open.undo_name, "Add Zoom");
  EXPECT_EQ(testing::notice_of(open), "There's already a zoom there. Select it to change it.");

  // Opening plans at the recorded clicks; this project has no screen take, so the plan says why it adds nothing.
  EXPECT_EQ(perform<actions::AutoZoom>(h),
            "corvelin-app: auto-zoom open level 1.75 sensitivity medium preset 1.75 plan \"There's no screen take on "
            "the timeline, so there are no clicks to zoom on.\" zooms [] skipped 0 clicks 0 nolog 0\n");
  // The same action closes the panel again; level, sensitivity and preset stay in the line while
  // the plan is dropped.
  EXPECT_EQ(perform<actions::AutoZoom>(h),
            "corvelin-app: auto-zoom closed level 1.75 sensitivity medium preset 1.75 plan none\n");
}

}  // namespace
}  // namespace corvelin::app::editor
