/*
 * Checks the value words as tables of input and expected text, and the controls by really drawing
 * and pressing them. The control tests share one path: build the element inside a test window,
 * draw it so that its named marks are filled, then press and release at the centre of a mark's
 * bounds. What the press did is read from a captured vector or from the shared failures map.
 */
#include "app/settings_view/settings_widgets.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/testing/control_window.h"
#include "app/shell/testing/qt_application.h"

namespace corvelin::app::settings_view {
namespace {

namespace fs = std::filesystem;

TEST(SettingsWidgets, PathWordsWriteTheHomeAsATildeByComponents) {
  struct Case {
    fs::path path;
    std::optional<fs::path> home;
    std::string shown;
  };
  // The cases pair near misses: a trailing separator on either side, a sibling folder whose name
  // merely starts with the home's, a relative path, and the homes that must not be replaced (root,
  // empty and none).
  for (const Case& c : std::vector<Case>{
           {"/home/ann/Movies", fs::path("/home/ann"), "~/Movies"},
           {"/home/ann", fs::path("/home/ann"), "~"},
           {"/home/ann/", fs::path("/home/ann/"), "~"},
           {"/home/ann2/x", fs::path("/home/ann"), "/home/ann2/x"},
           {"/home/ann/x/", fs::path("/home/ann"), "~/x"},
           {"/srv/data", fs::path("/home/ann"), "/srv/data"},
           {"/home/ann/x", fs::path("/"), "/home/ann/x"},
           {"/home/ann/x", fs::path(""), "/home/ann/x"},
           {"/home/ann/x", std::nullopt, "/home/ann/x"},
           {"relative/x", fs::path("/home/ann"), "relative/x"},
       }) {
    EXPECT_EQ(path_words(c.path, c.home), c.shown) << c.path << " under " << (c.home ? c.home->string() : "none");
  }
  // Bytes that are not UTF-8 are shown, not refused.
  EXPECT_EQ(path_words(fs::path("/home/ann/\xff.txt"), fs::path("/home/ann")).substr(0, 2), "~/");
}

TEST(SettingsWidgets, ValueWords) {
  EXPECT_EQ(graphic_cache_words(0), "empty of 4.3 GB");
  EXPECT_EQ(graphic_cache_words(12'000'000), "12 MB of 4.3 GB");
  EXPECT_EQ(version_words(), "0.1.0 (40) · alpha");
  EXPECT_EQ(version_build(), "0.1.0 (40)");
}

// The camera delay moves by 10 ms a press, in whole milliseconds, and stays within half a second either way.
TEST(SettingsWidgets, CameraDelayStep) {
  struct Case {
    double delay;
    int step;
    double after;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0.4999 rounds to 500 ms, steps to 510 and is held at 0.5. 1e308 overflows when scaled to
  // milliseconds, so it gives 0, not the upper bound.
  for (const Case& c : std::vector<Case>{{0, 1, 0.01},
                                         {0.495, 1, 0.5},
                                         {0.5, 1, 0.5},
                                         {0.4999, 1, 0.5},
                                         {-0.495, -1, -0.5},
                                         {0.0123, -1, 0.002},
                                         {1e308, 1, 0},
                                         {-1e308, -1, 0},
                                         {nan, 1, 0}}) {
    EXPECT_DOUBLE_EQ(camera_delay_after(c.delay, c.step), c.after) << c.delay << " " << c.step;
  }
}

// A button drawn disabled has no click at all; the other one still steps.
TEST(SettingsWidgets, AStepperAtItsBoundIgnoresTheDisabledButton) {
  corvelin::app::shell::testing::ensure_qt_application();
  auto marks = std::make_shared<controls::NamedMarks>();
  std::vector<int> steps;
  // The builder refers to `marks` and `steps` by reference, so both are declared before the window
  // and outlive it.
  controls::testing::ControlWindow window([&] {
    return ui::AnyElement(stepper("set-camera-delay", "-500 ms", false, true, marks,
                                  [&](int step, ui::Window&) { steps.push_back(step); }));
  });
  window.window.draw();
  // The disabled button must have a mark too; otherwise the press below would have no place to aim
  // at.
  ASSERT_TRUE(marks->contains("set-camera-delay-down") && marks->contains("set-camera-delay-up"));
  const auto click = [&](const std::string& id) {
    // The bounds are looked up at every click, so a press follows the button if a redraw moved it.
    const ui::Bounds b = marks->at(id);
    const ui::Point centre{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    window.press(centre);
    window.release(centre);
  };
  click("set-camera-delay-down");
  // Checked before the other button is pressed, so a step from the disabled one can't be mistaken
  // for a later one.
  EXPECT_TRUE(steps.empty());
  click("set-camera-delay-up");
  click("set-camera-delay-up");
  EXPECT_EQ(steps, (std::vector<int>{1, 1})) << "one step a press";
}

// Reveal on a folder the settings name but nobody has made yet makes it; where it can't be made, the press
// says why under the row instead of doing nothing.
TEST(SettingsWidgets, RevealMakesAMissingFolderOrSaysWhyNot) {
  // The process id keeps test processes that run at the same time out of each other's folder;
  // whatever an earlier run left under the same name is removed first.
  const fs::path scratch = fs::temp_directory_path() / ("corvelin-reveal-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  // A plain file can't hold a folder, so creating one beneath it fails whatever the user's
  // permissions are. The temporary stream closes the file at the end of this statement.
  std::ofstream(scratch / "a file") << "x";
  EXPECT_TRUE(made_to_reveal(scratch));
  EXPECT_TRUE(made_to_reveal(scratch / "Shared" / "Stickers"));
  EXPECT_TRUE(fs::is_directory(scratch / "Shared" / "Stickers"));
  const auto refused = made_to_reveal(scratch / "a file" / "Shared");
  // An assertion that stops the test, since error() has meaning only on a failed result. Just the
  // start of the sentence is compared below, because its end is the system's own wording.
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("There's no folder at " + (scratch / "a file" / "Shared").string() +
                                          " yet, and it couldn't be made: "))
      << refused.error();

  corvelin::app::shell::testing::ensure_qt_application();
  auto marks = std::make_shared<controls::NamedMarks>();
  auto failures = std::make_shared<std::map<std::string, std::string>>();
  controls::testing::ControlWindow window([&] {
    // The path is one that can't be made, so the click ends before any file manager is asked for,
    // and the reason is in the map as soon as the press is over.
    return ui::AnyElement(reveal_button("set-reveal-shared", scratch / "a file" / "Shared", marks, failures));
  });
  window.window.draw();
  ASSERT_TRUE(marks->contains("set-reveal-shared"));
  const ui::Bounds b = marks->at("set-reveal-shared");
  const ui::Point centre{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  window.press(centre);
  window.release(centre);
  EXPECT_EQ(failures->count("set-reveal-shared"), 1u);
  // The row gets the very sentence that made_to_reveal returned when called directly.
  EXPECT_EQ(failures->at("set-reveal-shared"), refused.error());
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace corvelin::app::settings_view
