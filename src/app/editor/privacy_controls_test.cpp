/*
 * Checks the Privacy page's rows and what a click on a switch does, from the words in a row to the
 * saved file, standard error, the status line and the updater. The row tests pass in switches
 * built by hand and need no editor. The click tests use an editor with an open project and point
 * the switches, which are shared outside the editor, at a file in that editor's scratch home
 * before each test. The last test draws the page's controls and compares them with stored
 * pictures.
 */
#include "app/editor/privacy_controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/settings_view/model/settings_dialog.h"
#include "app/shell/fonts.h"
#include "core/testing/checkout.h"
#include "ui/style/colour.h"
#include "ui/testing/golden.h"
#include "ui/window/render_image.h"

namespace corvelin::app::editor {
namespace {

using online::Online;
using testing::stderr_of;

TEST(PrivacyControls, InformationLines) {
  // A copy, so emptying its hosts and its Off words leaves the table's entry as it was.
  online::Entry bare = online::entry(Online::feedback);
  bare.hosts = {};
  bare.when_off = "";
  struct Case {
    const char* name;
    online::Entry entry;
    std::vector<std::string> starts;  // each line's beginning
  };
  // An empty beginning matches any line, so the cases with "" leave the wording of the hosts line
  // unchecked.
  const Case cases[] = {
      {"no hosts", bare, {"No hosts yet.", "Only when you ask: "}},
      {"on its own", online::entry(Online::update_checks), {"", "On its own: "}},
      {"not in this version", online::entry(Online::epidemic), {"", "Not in this version."}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = privacy_info_lines(c.entry);
    // Stops the test before the loop would index past the end of a list that came out too short.
    ASSERT_GE(lines.size(), c.starts.size()) << c.name;
    for (std::size_t i = 0; i < c.starts.size(); ++i)
      EXPECT_TRUE(lines[i].starts_with(c.starts[i])) << c.name << ": " << lines[i];
    const bool off_line = !c.entry.when_off.empty();
    // Hosts and timing make two lines; the Off line is the third, and it drops out when the entry
    // has no words for it.
    EXPECT_EQ(lines.size(), off_line ? 3u : 2u) << c.name;
    if (off_line) {
      EXPECT_EQ(lines.back(), "Off: " + std::string(c.entry.when_off)) << c.name;
    }
  }
  EXPECT_EQ(privacy_info_lines(online::entry(Online::epidemic))[1], "Not in this version.");
}

TEST(PrivacyControls, OnlyPrivacyKeysHaveAControl) {
  auto marks = std::make_shared<controls::NamedMarks>();
  // Covers a prefix with nothing after it, an unknown service, wrong capitals, another prefix and
  // a service key without its prefix. The empty key matters because cutting three characters off
  // it would throw if the prefix weren't checked first.
  for (const char* key : {"pv-", "pv-nope", "pv-UpdateChecks", "ab-updates", "updateChecks", ""}) {
    EXPECT_FALSE(privacy_row_control(key, online::Switches::defaults(), marks).has_value()) << key;
  }
  // Every service's row is in the page's table, and each of them has a control.
  for (const Online service : online::kAllServices) {
    const std::string key = "pv-" + std::string(online::key(service));
    EXPECT_TRUE(privacy_row_control(key, online::Switches::defaults(), marks).has_value()) << key;
  }
  // Counts the calls to attach, which come only for rows that draw a switch.
  int switches = 0;
  for (const Online service : online::kAllServices) {
    (void)privacy_row_control("pv-" + std::string(online::key(service)), online::Switches::defaults(), marks,
                              [&](ui::Div&, Online, bool shown) {
                                // The defaults have each of these services on, so each switch is
                                // drawn as on.
                                EXPECT_TRUE(shown);
                                ++switches;
                              });
  }
  EXPECT_EQ(switches, static_cast<int>(online::kAllServices.size()) - 1);  // Epidemic Sound: "Later"
}

// An editor with a project open (for the status line) and its own privacy file.
class PrivacySwitchTest : public ::testing::Test {
 protected:
  // The switches are read through one followed file for the whole process, so each test starts
  // with a file in its own home.
  void SetUp() override { online::follow_file(online::file_in(folder())); }
  // Follows a different path afterwards, so what a test saved doesn't carry on into later reads.
  void TearDown() override { online::follow_file(online::file_in(opened_.h().home().root() / "gone")); }

  std::filesystem::path folder() { return opened_.h().home().root() / "privacy"; }
  // Acts as a click on a switch that showed the given state, and returns what was written to
  // standard error meanwhile. Passing true therefore asks for off.
  std::string flip(Online service, bool shown) {
    return stderr_of(
        [&] { opened_.h().act([&](Editor& e, ui::Context<Editor>& cx) { e.privacy_switch(service, shown, cx); }); });
  }

  // Built before SetUp runs, which folder() needs, since it asks this editor for its home.
  testing::OpenedEditor opened_;
};

TEST_F(PrivacySwitchTest, ASwitchThatCantBeSavedKeepsItsStateAndSaysWhy) {
  // A plain file named "blocked" stands where a folder is needed, so nothing can be created below
  // it and the save fails whatever rights the test runs with.
  std::ofstream(opened_.h().home().root() / "blocked") << "a file where the folder would be";
  online::follow_file(online::file_in(opened_.h().home().root() / "blocked" / "in"));
  const std::string said = flip(Online::feedback, true);
  // The service was on before the click, and a failed save must not change what the app reads.
  EXPECT_TRUE(online::is_on(Online::feedback));
  EXPECT_NE(said.find("corvelin-app: privacy: couldn't save the switch: "), std::string::npos) << said;
  // The same failure has to reach the status line, which works here because the fixture has a
  // project open.
  const std::optional<std::string> notice = testing::notice_of(opened_.open());
  ASSERT_TRUE(notice.has_value());
  EXPECT_TRUE(notice->starts_with("Couldn't save the Privacy switch: ")) << *notice;
}

TEST_F(PrivacySwitchTest, AClickSendsTheOppositeOfWhatItShowed) {
  EXPECT_EQ(flip(Online::cloud_link, true), "corvelin-app: privacy: cloudLink off\n");
  EXPECT_FALSE(online::is_on(Online::cloud_link));
  // A switch drawn before the file changed still sends the opposite of what it showed.
  EXPECT_EQ(flip(Online::cloud_link, true), "corvelin-app: privacy: cloudLink off\n");
  EXPECT_FALSE(online::is_on(Online::cloud_link));
  // Showing off sends on, which shows that the state comes from the argument and isn't a plain
  // flip of the stored one.
  EXPECT_EQ(flip(Online::cloud_link, false), "corvelin-app: privacy: cloudLink on\n");
  EXPECT_TRUE(online::is_on(Online::cloud_link));
}

// Stands in for an update framework, which this system has none of.
struct TestUpdater final : updater::Engine {
  // Points at a vector in the test's body. That vector is gone before the fixture's editor is, so
  // the test drops this engine before it ends.
  std::vector<bool>* automatic;
  explicit TestUpdater(std::vector<bool>* told) : automatic(told) {}
  std::optional<std::string> feed() const override { return std::nullopt; }
  bool can_check() const override { return true; }
  void check() override {}
  // Records each call in order, so a test sees both the values and how many times the updater was
  // told.
  void set_automatic_checks(bool on) override { automatic->push_back(on); }
};

TEST_F(PrivacySwitchTest, UpdateChecksFollowTheSwitch) {
  std::vector<bool> told;
  opened_.h().with([&](Editor& e) { e.updater.controller = std::make_unique<TestUpdater>(&told); });
  // The switch's own line comes first because privacy_switch saves and logs before it tells the
  // updater.
  EXPECT_EQ(flip(Online::update_checks, true),
            "corvelin-app: privacy: updateChecks off\ncorvelin-app: updater: daily check off (Privacy)\n");
  EXPECT_EQ(flip(Online::update_checks, false),
            "corvelin-app: privacy: updateChecks on\ncorvelin-app: updater: daily check back on (Privacy)\n");
  // One call for each click: checks forbidden, then allowed again.
  EXPECT_EQ(told, (std::vector<bool>{false, true}));

  // With none running, turning checks back on starts one (here: says why none can start).
  opened_.h().with([&](Editor& e) { e.updater.controller.reset(); });
  (void)flip(Online::update_checks, true);
  // With the controller gone, there is no daily check to turn back on, so the editor tries to
  // start an updater and the second line is the reason it can't.
  EXPECT_EQ(flip(Online::update_checks, false),
            "corvelin-app: privacy: updateChecks on\n"
            "corvelin-app: updater: Updates come with your system's package manager.\n");
}

TEST_F(PrivacySwitchTest, TheOffNoteIsNothingWhileTheServiceIsOn) {
  const auto note = [&] {
    bool shown = false;
    // privacy_off_note needs the editor's context, which act provides, so the answer comes out
    // through a captured variable.
    opened_.h().act([&](Editor& e, ui::Context<Editor>& cx) {
      shown = e.privacy_off_note(Online::fal, "fal-privacy", cx).has_value();
    });
    return shown;
  };
  EXPECT_FALSE(note());
  (void)flip(Online::fal, true);
  EXPECT_TRUE(note());
}

// The page's controls with everything on but Cloud Link and fal, as the page shows them.
ui::Div page() {
  // Sets the dark ground, font and text colour itself, since the controls are drawn here without
  // the settings window around them.
  ui::Div column = ui::div()
                       .size_full()
                       .bg(ui::rgb(0x111111))
                       .font_family(std::string(fonts::kInterfaceFamily))
                       .text_size(13)
                       .text_colour(ui::rgb(0xEDEDED))
                       .padding(16)
                       .flex_col()
                       .items_end()
                       .gap(14);
  auto marks = std::make_shared<controls::NamedMarks>();
  // Built from the defaults and not read from a file, so the picture doesn't depend on what
  // another test saved.
  const online::Switches switches =
      online::Switches::defaults().with(Online::cloud_link, false).with(Online::fal, false);
  for (const settings_dialog::Row& row : settings_dialog::ROWS) {
    if (row.page != settings_dialog::SettingsPage::privacy) continue;
    // A privacy row without a control is skipped and leaves no gap in the column.
    if (auto control = privacy_row_control(row.key, switches, marks)) column.child(std::move(*control));
  }
  return column;
}

using PrivacyControlsGolden = drawing::testing::GoldenCanvas;

TEST_F(PrivacyControlsGolden, ThePageAtBothScales) {
  for (const float scale : {1.0f, 2.0f}) {
    // The page is built inside the callback, so each scale draws elements of its own.
    const ui::Bitmap picture = ui::render_to_image([] { return ui::AnyElement(page()); }, {560, 1060}, scale);
    // Each scale has its own stored picture: 1.0 gives "privacy_controls_x1" and 2.0 gives
    // "privacy_controls_x2".
    const std::string name = "privacy_controls_x" + std::to_string(static_cast<int>(scale));
    const ui::testing::GoldenCheck check =
        ui::testing::check_golden(picture, (checkout::source() / "src/app/editor/goldens").string(), name);
    EXPECT_TRUE(check.matched) << name << ": " << check.message;
  }
}

}  // namespace
}  // namespace corvelin::app::editor
