/*
 * Checks knob faces, ring geometry, dropdown lines and pick handling by comparing plain values.
 * The device menu test passes fixed rows through source_menu and hands the resulting items to
 * device_menu_lines, so it also notices a change in the source menu's keys or order. The level,
 * script and output tests call their builders directly. The pick test gives the same fixed rows to
 * carry_pick, where being among them or not decides whether a pick is stale.
 */
#include "app/record/knob_menus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvelin::app::record {
namespace {

namespace device_choice = ::corvelin::record::session::device_choice;

// The tests depend on what is absent as much as on what is there: no window among the screens, no
// camera "cam-gone" and no display 9. The "none" rows are listed like the others, so picking no
// screen counts as a current row.
MenuRows rows_of_two_cameras() {
  MenuRows rows;
  rows.screens = {{ScreenSetting{screen_setting::None{}}, {"rec-display-none", "No screen", ""}},
                  {ScreenSetting{screen_setting::Main{}}, {"rec-display-main", "Built-in (main)", "1920 × 1080"}}};
  rows.cameras = {{device_choice::None{}, {"rec-camera-none", "No camera", ""}},
                  {device_choice::Device{"cam-a"}, {"rec-camera-0", "Desk camera", ""}},
                  {device_choice::Device{"cam-b"}, {"rec-camera-1", "Top camera", ""}}};
  rows.mics = {{device_choice::None{}, {"rec-mic-none", "No mic", ""}}};
  return rows;
}

TEST(KnobFace, WhatEachKnobTakesInEachPhase) {
  struct Case {
    Knob knob;
    Phase phase;
    bool clickable;
    bool dimmed;
  };
  // The busy Mic cases are where the two flags part: the knob refuses clicks yet isn't dimmed.
  // Script and prompter stay clickable in a busy phase.
  const Case cases[] = {
      {Knob::screen, Phase::idle, true, false},       {Knob::screen, Phase::counting, false, true},
      {Knob::camera, Phase::rolling, false, true},    {Knob::camera, Phase::landing, false, true},
      {Knob::mic, Phase::idle, true, false},          {Knob::mic, Phase::rolling, false, false},
      {Knob::mic, Phase::stopping, false, false},     {Knob::script, Phase::rolling, true, false},
      {Knob::prompter, Phase::starting, true, false}, {Knob::prompter, Phase::idle, true, false},
  };
  for (const Case& c : cases) {
    // Filled by position: phase, lit, live, open, value. Reordering the three flags in KnobFacts
    // would still compile and quietly change what is tested.
    const KnobFace face = knob_face(c.knob, {c.phase, true, true, false, "x"});
    EXPECT_EQ(face.clickable, c.clickable) << face.name << " " << static_cast<int>(c.phase);
    EXPECT_EQ(face.dimmed, c.dimmed) << face.name << " " << static_cast<int>(c.phase);
  }
}

TEST(KnobFace, NamesValuesTipsAndDots) {
  const KnobFace script = knob_face(Knob::script, {Phase::idle, false, false, false, script_value(std::nullopt)});
  EXPECT_EQ(script.value, "None chosen");
  EXPECT_EQ(script.tip, "Script: None chosen");
  EXPECT_FALSE(script.lit);
  EXPECT_EQ(script.title, "My scripts");
  // The microphone shows its ring instead of a live dot; the script has no live state.
  EXPECT_FALSE(knob_face(Knob::mic, {Phase::idle, true, true, false, "Desk mic"}).live_dot);
  // The same flags as for the microphone above, so the differing dot comes from the knob alone.
  EXPECT_TRUE(knob_face(Knob::camera, {Phase::idle, true, true, false, "Cam"}).live_dot);
  // The empty label shows that Floating doesn't draw on the external display's label.
  const KnobFace prompter =
      knob_face(Knob::prompter, {Phase::idle, true, true, true, output_value(Output::floating, "")});
  EXPECT_EQ(prompter.caption, "DEVOVORU");
  EXPECT_EQ(prompter.tip, "Devovoru: Floating");
  EXPECT_TRUE(prompter.live_dot);
  EXPECT_EQ(script_value(std::string("Talk")), "Talk");
  EXPECT_EQ(output_value(Output::off, "Auto (Side)"), "Off");
  EXPECT_EQ(output_value(Output::external, "Auto (Side)"), "Auto (Side)");
}

TEST(LevelRing, FillAndArcAtTheEdgesOfTheScale) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // -75 works out at -0.25 and 3 at 1.05, so both ends of the clamp are exercised. The infinities
  // go through the same clamp, while NaN and the missing level take the early return.
  const std::pair<std::optional<double>, double> fills[] = {
      {-30.0, 0.5}, {-75.0, 0.0}, {3.0, 1.0}, {20.0, 1.0}, {nan, 0.0}, {-inf, 0.0}, {inf, 1.0}, {std::nullopt, 0.0},
  };
  // The -1234 only labels a failure message for the case without a level.
  for (const auto& [db, fill] : fills) EXPECT_DOUBLE_EQ(level_fill(db), fill) << db.value_or(-1234);

  // Half a ring: 20 segments from twelve o'clock to six, clockwise through three o'clock.
  const auto half = arc_points(24, 24, 22.5f, level_fill(-30.0));
  // 0.5 of 40 is 20 segments, and so 21 points. With centre 24 and radius 22.5 the top lies at y
  // 1.5, the rightmost point at x 46.5 and the bottom at y 46.5; index 10 is the quarter turn.
  ASSERT_EQ(half.size(), 21u);
  EXPECT_NEAR(half.front().first, 24, 1e-4);
  EXPECT_NEAR(half.front().second, 1.5, 1e-4);
  EXPECT_NEAR(half[10].first, 46.5, 1e-4);
  EXPECT_NEAR(half.back().second, 46.5, 1e-4);
  // A full ring (the track, or a level above 0 dBFS) is 40 segments closing on its start.
  const auto full = arc_points(24, 24, 22.5f, level_fill(3.0));
  ASSERT_EQ(full.size(), 41u);
  // Compared with a tolerance because the sine of a computed full turn isn't exactly zero.
  EXPECT_NEAR(full.back().first, full.front().first, 1e-3);
  EXPECT_NEAR(full.back().second, full.front().second, 1e-3);
  // A sliver still draws one segment.
  EXPECT_EQ(arc_points(24, 24, 22.5f, 0.001).size(), 2u);
}

TEST(DeviceMenu, WindowsRowLookingRowsAndMissingWindows) {
  const MenuRows rows = rows_of_two_cameras();
  const RoomChoice choice;
  // Joins key and detail with a blank, so a row without a detail ends in one, as in "rec-refresh
  // ". Those trailing blanks in the expected lists are meant to be there.
  const auto keys = [](const std::vector<MenuLine>& lines) {
    std::vector<std::string> out;
    for (const MenuLine& l : lines) out.push_back(l.kind == LineKind::line ? "—" : l.key + " " + l.detail);
    return out;
  };
  // The same open flag goes to source_menu and into the facts, so the two can't disagree. It
  // overwrites the third value of the facts passed in.
  const auto screen = [&](bool open, DeviceMenuFacts facts) {
    facts.windows_open = open;
    return device_menu_lines(Knob::screen, source_menu(Knob::screen, choice, rows, open, true).items, facts);
  };
  // The 0 is the menu item's own detail; device_menu_lines only adds the arrow.
  EXPECT_EQ(keys(screen(false, {true, false})),
            (std::vector<std::string>{"rec-display-none ", "rec-display-main 1920 × 1080", "—", "rec-windows-open 0 ▸",
                                      "—", "rec-system what the computer plays", "rec-refresh "}));
  const auto open = screen(true, {true, true, false, true});
  EXPECT_EQ(keys(open),
            (std::vector<std::string>{"rec-display-none ", "rec-display-main 1920 × 1080", "—", "rec-windows-open 0 ▾",
                                      "rec-windows-none ", "—", "rec-system what the computer plays", "rec-refresh "}));
  // Index 4 is the place right after the windows row, which follows two screen rows and a
  // separator.
  EXPECT_EQ(open[4].label, "No windows listed");
  EXPECT_FALSE(open[4].enabled);
  EXPECT_EQ(open.back().label, "Looking…") << "the look-again row while a listing runs";
  EXPECT_EQ(screen(true, {true, false, false, false})[4].label, "Listed once screen recording is allowed");
  EXPECT_EQ(open[6].kind, LineKind::toggle);

  // Before the first listing lands the dropdown says it is looking, above whatever rows there are.
  const auto cameras = device_menu_lines(Knob::camera, source_menu(Knob::camera, choice, rows, false, false).items, {});
  // The three camera rows plus the looking row on top.
  ASSERT_EQ(cameras.size(), 4u);
  EXPECT_EQ(cameras[0].key, "rec-looking");
  EXPECT_FALSE(cameras[0].enabled);
  // The single true is listed, so here it is the empty item list alone that brings up the looking
  // row.
  EXPECT_EQ(device_menu_lines(Knob::mic, {}, {true}).front().key, "rec-looking");
}

TEST(ScriptMenu, OwnScriptsThenReadOnlyOnes) {
  format::Script talk = format::Script::create("My_talk", {"one", "two"});
  format::Script hub = format::Script::create("Hub", {"a"});
  // Writes a separator as a dash, a title with a leading # and a ticked row with a trailing star,
  // so order, kind and tick are compared in one go.
  const auto summary = [](const std::vector<MenuLine>& lines) {
    std::vector<std::string> out;
    for (const MenuLine& l : lines) {
      out.push_back(l.kind == LineKind::line    ? "—"
                    : l.kind == LineKind::title ? "# " + l.label
                                                : l.key + " " + l.label + " " + l.detail + (l.ticked ? "*" : ""));
    }
    return out;
  };
  EXPECT_EQ(
      summary(script_menu_lines({talk}, {hub}, hub.id.text())),
      (std::vector<std::string>{"script-0 My talk 2 ch", "—", "# Revazi Zav · read only", "script-hub-0 Hub 1 ch*"}));
  // With no scripts of one's own there is nothing to set the hub ones apart from, so neither
  // separator nor title appears.
  EXPECT_EQ(summary(script_menu_lines({}, {hub}, std::nullopt)), (std::vector<std::string>{"script-hub-0 Hub 1 ch"}));
  const auto none = script_menu_lines({}, {}, std::nullopt);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].key, "script-none");
  EXPECT_EQ(none[0].label, "No scripts yet");
  EXPECT_FALSE(none[0].enabled);
  // The line carries the script's id, which stays right when the position in its key changes.
  EXPECT_EQ(script_menu_lines({talk}, {}, std::nullopt)[0].script, talk.id.text());
}

TEST(OutputMenu, ExternalNeedsADisplay) {
  const auto lines = output_lines(Output::floating, "No external display", false);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1].ticked);
  EXPECT_EQ(lines[1].detail, "over your apps");
  EXPECT_EQ(lines[2].detail, "Auto · No external display");
  // Disabled because has_target is false; the label's wording plays no part.
  EXPECT_FALSE(lines[2].enabled);
  EXPECT_TRUE(output_lines(Output::external, "Auto (Side)", true)[2].enabled);
  EXPECT_EQ(lines[0].output, Output::off);
}

TEST(CarryPick, IdleBusyAndStalePicks) {
  const MenuRows rows = rows_of_two_cameras();
  // closes is about the room's dropdown, saved about the returned PickDone, and changes about the
  // choice compared with a copy taken before the call.
  struct Case {
    const char* what;
    Pick pick;
    bool idle;
    bool closes;
    bool saved;
    bool changes;
  };
  const Pick camera_b = pick::Camera{device_choice::Device{"cam-b"}};
  // A camera picked during a take closes the dropdown without saving, while one no longer listed
  // leaves it open even when idle. The "no screen" case expects a change, so it relies on a
  // default RoomChoice holding some other screen setting.
  const Case cases[] = {
      {"a camera while idle", camera_b, true, true, true, true},
      {"a camera during a take", camera_b, false, true, false, false},
      {"a camera no longer listed", pick::Camera{device_choice::Device{"cam-gone"}}, true, false, false, false},
      {"no screen", pick::Screen{ScreenSetting{screen_setting::None{}}}, true, true, true, true},
      {"a display no longer listed", pick::Screen{ScreenSetting{screen_setting::Display{9}}}, true, false, false,
       false},
      {"the system sound while idle", pick::SystemSound{}, true, false, true, true},
      {"the system sound during a take", pick::SystemSound{}, false, false, false, false},
      {"look again", pick::Refresh{}, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Room and choice are made anew for each case, so one pick can't influence the next.
    RecRoomUi room;
    room.menu = RecMenu::camera;
    RoomChoice choice;
    const RoomChoice before = choice;
    const PickDone done = carry_pick(room, choice, c.pick, c.idle, rows);
    EXPECT_EQ(!room.menu.has_value(), c.closes) << c.what;
    EXPECT_EQ(done.saved, c.saved) << c.what;
    EXPECT_EQ(choice != before, c.changes) << c.what;
  }
  RecRoomUi room;
  room.menu = RecMenu::screen;
  RoomChoice choice;
  EXPECT_TRUE(carry_pick(room, choice, pick::Refresh{}, true, rows).list);
  (void)carry_pick(room, choice, pick::Windows{}, false, rows);
  // The flip is expected although idle was false. The check after it covers both picks, since
  // neither the refresh nor the windows row may close the dropdown.
  EXPECT_TRUE(room.windows_open);
  EXPECT_EQ(room.menu, RecMenu::screen);
}

}  // namespace
}  // namespace corvelin::app::record
