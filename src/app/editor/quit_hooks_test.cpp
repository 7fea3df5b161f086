/*
 * Tests the quit hooks on a headless editor, mostly by quitting the test application and comparing
 * what was logged and saved. Settings are read back from disk, so a value left only in memory
 * doesn't pass. The width rule and the drag case call their functions directly.
 */
#include "app/editor/quit_hooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "app/editor/testing/fake_take.h"
#include "app/editor/testing/headless_editor.h"
#include "core/files/modification_date.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;

// Loads a new copy from the support folder, independent of the editor's own settings.
Settings saved_settings(HeadlessEditor& h) { return Settings::load(h.support(), *h.surroundings().secrets); }

// Quits the test application, running the editor's hooks; what they wrote.
std::string quit_capturing(HeadlessEditor& h) {
  ::testing::internal::CaptureStderr();
  h.test_app().app->quit();
  h.test_app().dispatcher->run_until_parked();
  EXPECT_TRUE(h.test_app().app->has_quit());
  return ::testing::internal::GetCapturedStderr();
}

TEST(EditorQuitHooks, QuittingWithNothingGoingSavesNothing) {
  HeadlessEditor h;
  h.start();
  // Gives the file a known date, which any write during the quit would replace.
  ASSERT_TRUE(fingerprint::set_modification_date(h.settings_file(), Date{700'000'000}));
  EXPECT_EQ(quit_capturing(h), "");
  EXPECT_EQ(fingerprint::modification_date_of(h.settings_file()), Date{700'000'000});
}

TEST(EditorQuitHooks, TheTakeStopsAndDraggedWidthsAreSavedAndAgentAccessStops) {
  HeadlessEditor h;
  h.start();
  h.with([](Editor& e) {
    auto [recorder, take] = testing::fake_recorder("/library/Talk.scrivala");
    take.end->send(::corvelin::record::TakeEnd{});  // the take has its end ready when the quit stops it
    e.record.recorder = std::move(recorder);
    e.record.keep_awake.emplace(::corvelin::record::session::TakeActivity::begin([](std::string_view) {}));
    // Beyond the upper limit, so 560 is expected in the file.
    e.agent.width = 1000;
    e.agent.width_dragged = true;
    // A half, to show the rounding: 250.5 is saved as 251.
    e.library_view.library.width = 250.5;
    e.library_view.library.width_dragged = true;
    e.agent_access.ui.access = agent_access::AgentAccess::open(e.support, e.scripts.vault);
    // Set by hand, so the change to "off" further down shows that the hook stopped the access.
    e.agent_access.ui.access->message = "Agent access is on.";
  });
  // The whole text is compared, which also fixes the order: the recorder stops before the awake
  // hold is let go.
  EXPECT_EQ(quit_capturing(h),
            "corvelin-app: quitting mid-take: stopping it first\n"
            "corvelin-app: no longer holding the computer awake (quitting)\n");
  const Settings saved = saved_settings(h);
  EXPECT_EQ(saved.agentWidth, 560);
  EXPECT_EQ(saved.libraryWidth, 251);  // halves away from zero
  h.with([](Editor& e) {
    EXPECT_FALSE(e.record.recorder || e.record.keep_awake);
    EXPECT_FALSE(e.agent.width_dragged || e.library_view.library.width_dragged);
    EXPECT_EQ(e.agent_access.ui.access->message, "Agent access is off.");
  });
}

TEST(EditorQuitHooks, NoWidthIsSavedWhileADragIsUnderWay) {
  HeadlessEditor h;
  h.start();
  h.with([](Editor& e) {
    e.agent.width = 420;
    e.agent.width_dragged = true;
    e.library_view.library.width = 300;
    e.library_view.library.width_dragged = true;
    // Passes true in place of a real drag, as the headless test has none under way.
    quit_widths_and_scripts(e, true);
    // The flags stay up, so the widths still count as unsaved and a later save can pick them up.
    EXPECT_TRUE(e.agent.width_dragged && e.library_view.library.width_dragged);
  });
  EXPECT_EQ(saved_settings(h).agentWidth, std::nullopt);
  EXPECT_EQ(saved_settings(h).libraryWidth, std::nullopt);
}

TEST(EditorQuitHooks, SavedAgentWidths) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Covers both limits, the rounding on either side of a half, and non-finite widths: minus
  // infinity gives 340, not the lower limit 300.
  for (const auto& [width, saved] :
       std::vector<std::pair<double, double>>{{1000, 560},
                                              {120, 300},
                                              {412.5, 413},
                                              {412.4, 412},
                                              {nan, 340},
                                              {-std::numeric_limits<double>::infinity(), 340}}) {
    EXPECT_EQ(saved_agent_width(width), saved) << width;
  }
}

TEST(EditorQuitHooks, AReleasedEditorLeavesTheHooksNothingToDo) {
  HeadlessEditor h;
  h.start();
  h.with([](Editor& e) {
    e.agent.width = 500;
    e.agent.width_dragged = true;
  });
  // The editor goes before the quit while a dragged width is pending. The hooks must then do
  // nothing, so that width is never saved.
  h.release();
  EXPECT_EQ(quit_capturing(h), "");
  EXPECT_EQ(saved_settings(h).agentWidth, std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::editor
