/*
 * Checks the choice lists, the step to the next choice, the button labels and the permission line
 * of the Recording page. The device and screen tests build menu rows by hand, turn them into
 * choices, and then ask for the choice after a pick, which is the same path a button takes when it
 * is built. No editor, device or system permission is involved.
 */
#include "app/editor/settings/controls_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::editor {
namespace {

namespace device_choice = ::corvelin::record::session::device_choice;
namespace screen_setting = record::screen_setting;
using record::DeviceChoice;
using record::ScreenSetting;

DeviceChoice dev(std::string id) { return device_choice::Device{std::move(id)}; }
// The rows all carry the same placeholder words, because device_choices looks at the choice in
// each pair and ignores the row.
std::vector<std::pair<DeviceChoice, record::Row>> listed(const std::vector<DeviceChoice>& choices) {
  std::vector<std::pair<DeviceChoice, record::Row>> rows;
  for (const DeviceChoice& c : choices) rows.push_back({c, record::Row{"r", "label", ""}});
  return rows;
}

TEST(RecordingControls, DeviceClicksMoveToTheNextChoice) {
  const DeviceChoice none = device_choice::None{};
  const DeviceChoice standard = device_choice::Default{};
  struct Case {
    const char* name;
    std::vector<DeviceChoice> listed;  // as the room's menu rows list them, its own two first
    DeviceChoice pick;
    DeviceChoice next;
    // The expected length of the list after duplicates are dropped, with none and the default
    // counted.
    std::size_t choices;
  };
  // In the row with "a" listed twice, five entries become four choices, and the step from "a"
  // reaches "b". If the duplicate were kept, the step would find the first "a", land on the second
  // and never get to "b".
  const Case cases[] = {
      {"nothing listed: none to default", {none, standard}, none, standard, 2},
      {"nothing listed: default back to none", {none, standard}, standard, none, 2},
      {"default to the first device", {none, standard, dev("a"), dev("b")}, standard, dev("a"), 4},
      {"the last device wraps to none", {none, standard, dev("a"), dev("b")}, dev("b"), none, 4},
      {"a device listed twice counts once", {none, standard, dev("a"), dev("a"), dev("b")}, dev("a"), dev("b"), 4},
      {"a device gone goes to the default", {none, standard, dev("a")}, dev("gone"), standard, 3},
      {"an empty listing still offers none and the default", {}, none, standard, 2},
  };
  for (const Case& c : cases) {
    const std::vector<DeviceChoice> choices = device_choices(listed(c.listed));
    EXPECT_EQ(choices.size(), c.choices) << c.name;
    EXPECT_EQ(next_device(c.pick, choices), c.next) << c.name;
  }
}

TEST(RecordingControls, ScreenClicksOfferDisplaysOnly) {
  record::MenuRows rows;
  const ScreenSetting none{screen_setting::None{}};
  const ScreenSetting main{screen_setting::Main{}};
  const ScreenSetting second{screen_setting::Display{7}};
  const ScreenSetting window{screen_setting::Window{}};
  // Five choices could come from these rows plus none, yet three remain: the main display is
  // already in the list, the second display counts once, and the window is left out.
  for (const ScreenSetting& s : {main, second, second, window}) rows.screens.push_back({s, record::Row{"r", "l", ""}});
  const std::vector<ScreenSetting> choices = screen_choices(rows);
  EXPECT_EQ(choices, (std::vector<ScreenSetting>{none, main, second}));
  EXPECT_EQ(next_screen(none, choices), main);
  EXPECT_EQ(next_screen(second, choices), none);
  // A window can still be the current pick, although it is not offered here. It is not found among
  // the choices, so the step goes to none, as it does for display 9 below, which is not listed.
  EXPECT_EQ(next_screen(window, choices), none);
  EXPECT_EQ(next_screen(ScreenSetting{screen_setting::Display{9}}, choices), none);
}

TEST(RecordingControls, Labels) {
  // With no rows the knobs have nothing to name, so the labels must come from the picks. A fresh
  // RoomChoice is expected to stand on the default camera and the main display.
  const record::MenuRows nothing;  // still looking
  record::RoomChoice choice;
  EXPECT_EQ(pick_label(record::Knob::camera, choice, nothing), "System default");
  EXPECT_EQ(pick_label(record::Knob::screen, choice, nothing), "Main display");
  // An explicit none is shown at once, even though the room is still looking.
  choice.mic = device_choice::None{};
  EXPECT_EQ(pick_label(record::Knob::mic, choice, nothing), "None");
}

TEST(RecordingControls, PermissionWords) {
  using record::walk::State;
  using record::walk::Step;
  // One state that is not allowed is enough to make the flag false. The words keep the order in
  // which the states were given.
  EXPECT_EQ(
      permission_words({{Step::camera, State::allowed}, {Step::mic, State::refused}, {Step::screen, State::notAsked}}),
      std::make_pair(std::string("Camera allowed \u00B7 Microphone refused \u00B7 Screen recording not asked"), false));
  // A permission that needs a relaunch has its own wording, which is lowered like the others.
  EXPECT_EQ(
      permission_words({{Step::camera, State::allowed}, {Step::mic, State::allowed}, {Step::screen, State::relaunch}})
          .first,
      "Camera allowed \u00B7 Microphone allowed \u00B7 Screen recording reopen to finish");
  // The flag needs each state to be exactly allowed.
  EXPECT_TRUE(
      permission_words({{Step::camera, State::allowed}, {Step::mic, State::allowed}, {Step::screen, State::allowed}})
          .second);
}

}  // namespace
}  // namespace corvelin::app::editor
