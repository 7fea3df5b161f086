/*
 * Checks the room's wording, menus, tools and take numbers against exact expected values.
 * Hand-built facts, choices and take states go into the room's functions, and mostly whole results
 * are compared, so a changed tone, flag or detail fails as surely as changed words. Tables hold
 * the cases, and each loop streams a label so that a failing row can be found. The knob and menu
 * tests draw on one set of source rows, built afresh on each call, so trimming a copy in one test
 * can't reach another.
 */
#include "app/record/rec_room.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "record/running/recorder.h"

namespace corvelin::app::record {
namespace {

namespace device_choice = ::corvelin::record::session::device_choice;

// Take 4 differs from the field's default of 1, so an expected "Take 4" proves that the number was
// read from the facts.
ReadyFacts facts(Phase phase) {
  ReadyFacts f;
  f.phase = phase;
  f.take = 4;
  return f;
}

TEST(ReadyLine, EachBusyPhaseSaysWhatIsHappening) {
  ReadyFacts rolling = facts(Phase::rolling);
  rolling.camera = rolling.screen = rolling.mic = true;
  // Copied after the sources are switched on, so the paused line has to name the same three
  // sources as the rolling one.
  ReadyFacts paused = rolling;
  paused.paused = true;
  ReadyFacts counting = facts(Phase::counting);
  counting.countdown = 3;
  // The countdown stays empty here, and the line is expected to read "starts in 1" rather than
  // show a gap or a zero.
  ReadyFacts first = facts(Phase::counting);
  first.take = 1;
  // What blocks an idle take says nothing once a take is under way.
  first.room_error = "ignored";
  const std::pair<ReadyFacts, ReadyLine> cases[] = {
      {counting, {"Counting", "Take 4 starts in 3", Tone::live}},
      {first, {"Counting", "Take 1 starts in 1", Tone::live}},
      {facts(Phase::starting), {"Starting", "opening the sources…", Tone::busy}},
      {rolling, {"Recording", "Take 4 · camera, screen and mic", Tone::live}},
      {paused, {"Paused", "Take 4 · camera, screen and mic", Tone::live}},
      {facts(Phase::stopping), {"Finishing", "the movies are being finished…", Tone::busy}},
      {facts(Phase::landing), {"Opening", "bringing the recording into the project…", Tone::busy}},
  };
  for (const auto& [f, line] : cases) EXPECT_EQ(ready_line(f), line) << line.title;
}

TEST(ReadyLine, WhenIdleTheFirstRuleThatAppliesWins) {
  // Each change starts from a fresh idle take with all sources off and no free-space figure, so a
  // row depends only on what it sets.
  const auto idle = [](auto change) {
    ReadyFacts f = facts(Phase::idle);
    change(f);
    return f;
  };
  // The rows run down the order of precedence: room error, blocker, cautions, then the sources. A
  // camera and screen without a mic is still a caution, and the prompter alone doesn't count as
  // something to record. Without free-space facts the detail ends after the sources.
  const std::pair<ReadyFacts, ReadyLine> cases[] = {
      {idle([](ReadyFacts& f) {
         // Error and blocker are both set, so this row fails if the blocker is looked at first.
         f.room_error = "The take didn't start.";
         f.blocker = "Camera not allowed.";
         f.mic = true;
       }),
       {"Can't record", "The take didn't start.", Tone::blocked}},
      {idle([](ReadyFacts& f) {
         f.blocker = "Camera not allowed.";
         f.cautions = {"Quiet mic."};
       }),
       {"Can't record", "Camera not allowed.", Tone::blocked}},
      {idle([](ReadyFacts& f) { f.cautions = {"Quiet mic."}; }), {"Check", "Quiet mic.", Tone::caution}},
      {idle([](ReadyFacts& f) {
         // Only the first caution is quoted and the rest are counted: 3 cautions give "(+2 more)".
         f.cautions = {"Quiet mic.", "Low disk.", "Big screen."};
       }),
       {"Check", "Quiet mic. (+2 more)", Tone::caution}},
      {idle([](ReadyFacts& f) {
         f.mic = f.camera = f.prompter = true;
         // 12,500,000,000 bytes at 1,000,000 a second last 12,500 seconds, about 3.47 hours, which
         // is cut to 3.
         f.free = std::pair{12'500'000'000ull, 1'000'000ull};
       }),
       {"Ready", "camera, mic and prompter live · 12.5 GB free, about 3 h", Tone::ready}},
      {idle([](ReadyFacts& f) { f.mic = true; }), {"Ready", "mic live", Tone::ready}},
      {idle([](ReadyFacts& f) { f.camera = f.screen = true; }), {"No mic", "this take will be silent", Tone::caution}},
      {idle([](ReadyFacts& f) { f.prompter = true; }),
       {"Nothing to record", "pick a camera, a screen or a mic", Tone::caution}},
  };
  for (const auto& [f, line] : cases) EXPECT_EQ(ready_line(f), line) << line.detail;
}

TEST(RoomTexts, JoinedFreeSpaceAndTheTakeClock) {
  EXPECT_EQ(joined({}), "");
  EXPECT_EQ(joined({"screen"}), "screen");
  EXPECT_EQ(joined({"screen", "mic"}), "screen and mic");
  EXPECT_EQ(joined({"camera", "screen", "mic", "prompter"}), "camera, screen, mic and prompter");

  // Time is cut to whole units: 3,599 seconds stay "59 min" and 3,600 become "1 h", though both
  // sizes round to 3.6 GB. The time must therefore come from the bytes, not from the rounded size.
  // The last size, 10^19, is above the signed 64-bit maximum of about 9.22 × 10^18, so a signed
  // conversion on the way would spoil it.
  const struct {
    std::uint64_t free;
    std::uint64_t rate;
    const char* text;
  } spaces[] = {
      {500'000'000, 0, "500 MB free, about 138888 h"},
      {500'000'000, 1, "500 MB free, about 138888 h"},
      {3'599'000'000, 1'000'000, "3.6 GB free, about 59 min"},
      {3'600'000'000, 1'000'000, "3.6 GB free, about 1 h"},
      {0, 2'000'000, "0 MB free, about 0 min"},
      {10'000'000'000'000'000'000ull, 1, "10000000000.0 GB free, about 2777777777777777 h"},
  };
  for (const auto& c : spaces) EXPECT_EQ(free_text(c.free, c.rate), c.text) << c.free << " at " << c.rate;

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 59.99 and 3599.999 sit just below a minute and an hour, where rounding instead of flooring
  // would show 1:00 and 1:00:00. 3725.9 is 3600 + 2 × 60 + 5.9, hence "1:02:05". Not a number has
  // to be caught before any cast, since converting it to an integer is undefined.
  const std::pair<double, const char*> clocks[] = {
      {247.9, "4:07"}, {59.99, "0:59"}, {3599.999, "59:59"}, {3725.9, "1:02:05"}, {-3, "0:00"}, {nan, "0:00"},
  };
  for (const auto& [seconds, text] : clocks) EXPECT_EQ(take_clock(seconds), text) << seconds;
}

// The order matters: tests reach rows by index, and the expected menus list them in this sequence,
// with the windows last. Both windows belong to the same application, so only number and title
// tell them apart.
MenuRows rows() {
  MenuRows r;
  r.screens = {
      {{screen_setting::None{}}, {"rec-screen-none", "No screen", ""}},
      {{screen_setting::Main{}}, {"rec-screen-main", "Main display", "1920 × 1080"}},
      {{screen_setting::Display{2}}, {"rec-screen-2", "Side display", ""}},
      {{screen_setting::Window{{7, "org.example", "Editor", "Notes"}}}, {"rec-window-7", "Editor — Notes", ""}},
      {{screen_setting::Window{{8, "org.example", "Editor", "Draft"}}}, {"rec-window-8", "Editor — Draft", ""}},
  };
  // The default row's detail names the camera it stands for, which the knob shows as "Default ·
  // Desk camera".
  r.cameras = {
      {device_choice::None{}, {"rec-camera-none", "No camera", ""}},
      {device_choice::Default{}, {"rec-camera-default", "Default", "Desk camera"}},
      {device_choice::Device{"cam-1"}, {"rec-camera-cam-1", "Desk camera", "1080p"}},
  };
  // The default mic has no detail, so its knob reads plain "Default" with no dangling separator.
  r.mics = {
      {device_choice::None{}, {"rec-mic-none", "No mic", ""}},
      {device_choice::Default{}, {"rec-mic-default", "Default", ""}},
  };
  return r;
}

TEST(Knobs, TheValueIsThePickedRowOrWhatStandsForIt) {
  // The last field, system sound, is fixed because no knob value here depends on it.
  const auto choice = [](ScreenSetting screen, DeviceChoice camera, DeviceChoice mic) {
    return RoomChoice{std::move(screen), std::move(camera), std::move(mic), true};
  };
  const DeviceChoice none = device_choice::None{};
  const DeviceChoice standard = device_choice::Default{};
  // A pick with no matching row falls back on what it carries: window 9 still has its application
  // and title, so it reads "Viewer — Clip". Display 5 and device "cam-2" carry only a number or an
  // id, so they read "Looking…". The script and prompter knobs give an empty text.
  const struct {
    Knob knob;
    RoomChoice choice;
    const char* value;
  } cases[] = {
      {Knob::screen, choice({screen_setting::None{}}, none, none), "No screen"},
      {Knob::screen, choice({screen_setting::Main{}}, none, none), "Main display"},
      // Windows are ticked by number: a renamed window still finds its row.
      {Knob::screen, choice({screen_setting::Window{{8, "", "", "Old"}}}, none, none), "Editor — Draft"},
      {Knob::screen, choice({screen_setting::Window{{9, "", "Viewer", "Clip"}}}, none, none), "Viewer — Clip"},
      {Knob::screen, choice({screen_setting::Display{5}}, none, none), "Looking…"},
      {Knob::camera, choice({screen_setting::Main{}}, none, none), "No camera"},
      {Knob::camera, choice({screen_setting::Main{}}, standard, none), "Default · Desk camera"},
      {Knob::camera, choice({screen_setting::Main{}}, device_choice::Device{"cam-1"}, none), "Desk camera"},
      {Knob::camera, choice({screen_setting::Main{}}, device_choice::Device{"cam-2"}, none), "Looking…"},
      {Knob::mic, choice({screen_setting::Main{}}, none, standard), "Default"},
      {Knob::mic, choice({screen_setting::Main{}}, none, none), "No mic"},
      {Knob::script, choice({screen_setting::Main{}}, none, none), ""},
      {Knob::prompter, choice({screen_setting::Main{}}, none, none), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(knob_value(c.knob, c.choice, rows()), c.value) << mark(c.knob);

  // A machine without a camera lists only the two fixed rows: its default is no camera. Before any
  // listing there are no rows, and the knob still waits for them.
  MenuRows bare = rows();
  // Keeps the "none" and default rows, in that order, and drops the one real camera; the next line
  // relies on the default being at index 1.
  bare.cameras.resize(2);
  // The default must name no device either, as it would on a machine without a camera.
  bare.cameras[1].second.detail.clear();
  EXPECT_EQ(knob_value(Knob::camera, choice({screen_setting::Main{}}, standard, none), bare), "No camera");
  bare.cameras.clear();
  EXPECT_EQ(knob_value(Knob::camera, choice({screen_setting::Main{}}, standard, none), bare), "Looking…");
  EXPECT_EQ(mark(Knob::screen), "knob-screen");
  EXPECT_EQ(mark(Knob::prompter), "knob-prompter");
}

// "id*" for a checked row, "id-" for a disabled one, "|" before a row with a line above it.
std::string shape(const SourceMenu& menu) {
  // The title comes first, so a menu without rows still gives a text to compare, such as "My
  // scripts:".
  std::string out = menu.title + ":";
  for (const MenuItem& item : menu.items) {
    out += item.line_above ? " |" : " ";
    out += item.id;
    // Tick before disabled mark: a row with both would read "id*-".
    if (item.checked) out += '*';
    if (!item.enabled) out += '-';
  }
  return out;
}

TEST(SourceMenus, RowsInOrderWithTheirTicks) {
  // The window carries a number and no names, so its tick can only come from matching 7. System
  // sound is on here and off in the choice below.
  const RoomChoice on_window{
      {screen_setting::Window{{7, "", "", ""}}}, device_choice::Device{"cam-1"}, device_choice::None{}, true};
  const RoomChoice on_main{{screen_setting::Main{}}, device_choice::Default{}, device_choice::Default{}, false};
  // With the list closed, the "One window…" row carries the tick for a picked window; once it is
  // open, the tick moves to the window's own row. System sound is disabled when no screen is
  // recorded, which is a different state from being switched off: "rec-system-" against plain
  // "rec-system".
  const struct {
    const char* name;
    Knob knob;
    RoomChoice choice;
    bool windows_open;
    bool screen_on;
    const char* shape;
  } cases[] = {
      {"a window picked, its list closed", Knob::screen, on_window, false, true,
       "Screen: rec-screen-none rec-screen-main rec-screen-2 |rec-windows-open* |rec-system* rec-refresh"},
      {"the window list open", Knob::screen, on_window, true, true,
       "Screen: rec-screen-none rec-screen-main rec-screen-2 |rec-windows-open rec-window-7* rec-window-8 "
       "|rec-system* rec-refresh"},
      {"no screen, no system sound", Knob::screen, on_main, false, false,
       "Screen: rec-screen-none rec-screen-main* rec-screen-2 |rec-windows-open |rec-system- rec-refresh"},
      {"system sound off", Knob::screen, on_main, false, true,
       "Screen: rec-screen-none rec-screen-main* rec-screen-2 |rec-windows-open |rec-system rec-refresh"},
      {"a camera by id", Knob::camera, on_window, false, true,
       "Camera: rec-camera-none rec-camera-default rec-camera-cam-1*"},
      {"the default mic", Knob::mic, on_main, false, true, "Microphone: rec-mic-none rec-mic-default*"},
      {"scripts draw their own", Knob::script, on_main, false, true, "My scripts:"},
      {"so does the prompter", Knob::prompter, on_main, false, true, "Devovoru output:"},
  };
  for (const auto& c : cases) {
    const SourceMenu menu = source_menu(c.knob, c.choice, rows(), c.windows_open, c.screen_on);
    EXPECT_EQ(shape(menu), c.shape) << c.name;
  }
  // `screen_on` is passed apart from the choice, so a picked window can be combined with no screen
  // being recorded.
  const SourceMenu screen = source_menu(Knob::screen, on_window, rows(), false, false);
  // Index 3 follows "none", main and the side display. With the list closed, system sound is then
  // at 4; `at` throws if the menu comes out shorter.
  const MenuItem& windows = screen.items.at(3);
  // The detail "2" is the number of window rows, shown even while the list is closed. The three
  // flags are checked, enabled and line above.
  EXPECT_EQ(windows, (MenuItem{"rec-windows-open", "One window…", "2", pick::Windows{}, true, true, true}));
  EXPECT_EQ(screen.items.at(4).detail, "with a screen only");
  EXPECT_EQ(source_menu(Knob::screen, on_window, rows(), false, true).items.at(4).detail, "what the computer plays");
  EXPECT_EQ(screen.items.at(1).pick, Pick{pick::Screen{{screen_setting::Main{}}}});
  // The "none" and default rows come from the listing too, so without one the camera menu is
  // empty.
  EXPECT_TRUE(source_menu(Knob::camera, on_main, MenuRows{}, false, true).items.empty());
}

TEST(RollingTools, KeysLabelsAndWhatIsEnabled) {
  ::corvelin::record::TakeState paused;
  paused.paused = true;
  const auto running = rolling_tools({}, true);
  // Has to be an ASSERT: it ends the test before the indexing below could read past a shorter
  // list.
  ASSERT_EQ(running.size(), 4u);
  // The two flags are enabled, then first group: retake and pause form the first group, chapter
  // and marker don't.
  EXPECT_EQ(running[0], (ToolView{"Retake  Ctrl+Shift+T", "rec-retake", "Retake", "icons/retake.svg", true, true,
                                  TakeTool::retake}));
  EXPECT_EQ(running[1],
            (ToolView{"Pause  Ctrl+Shift+P", "rec-pause", "Pause", "icons/pause.svg", true, true, TakeTool::pause}));
  EXPECT_EQ(running[2], (ToolView{"New chapter  Ctrl+Right", "rec-chapter", "Chapter", "icons/chapter.svg", true, false,
                                  TakeTool::chapter}));
  EXPECT_EQ(running[3], (ToolView{"Marker  Ctrl+Shift+M", "rec-marker", "Marker", "icons/marker.svg", true, false,
                                  TakeTool::marker}));

  // A pause turns the second tool into Resume, with its key unchanged, and disables only the
  // marker among the tools checked here; the hint then gives the reason.
  const auto held = rolling_tools(paused, true);
  EXPECT_EQ(held[1].label, "Resume");
  EXPECT_EQ(held[1].hint, "Resume  Ctrl+Shift+P");
  EXPECT_EQ(held[1].icon, "icons/play.svg");
  EXPECT_EQ(held[3].hint, "Marker  Ctrl+Shift+M (not while paused)");
  EXPECT_FALSE(held[3].enabled);
  EXPECT_TRUE(held[0].enabled);

  // Before the take's clock runs, every tool is listed but disabled.
  for (const ToolView& tool : rolling_tools({}, false)) EXPECT_FALSE(tool.enabled) << tool.id;
}

TEST(VerbToast, WhatEachToolSaysTakenOrRefused) {
  ::corvelin::record::TakeState paused;
  paused.paused = true;
  ::corvelin::record::TakeState chapter;
  // Chapters in the state count from zero, so 2 is announced as "Chapter 3". At 0, as in `plain`,
  // the toast says "New chapter" without a number.
  chapter.chapter = 2;
  const ::corvelin::record::TakeState plain;
  // The state is the one after the tool was used: an accepted pause with `paused` set reads
  // "Paused at", and without it "Recording again at". A missing clock reads 0:00. When refused,
  // chapter has a single answer, while marker's depends on whether the take is paused.
  const struct {
    TakeTool tool;
    bool accepted;
    ::corvelin::record::TakeState state;
    std::optional<double> clock;
    Toast toast;
  } cases[] = {
      {TakeTool::retake, true, paused, 5, {"Retake · the chapter starts again on Resume", 1}},
      {TakeTool::retake, true, plain, 5, {"Retake · rewound to the chapter start", 1}},
      {TakeTool::pause, true, paused, 65.5, {"Paused at 1:05", 3}},
      {TakeTool::pause, true, plain, std::nullopt, {"Recording again at 0:00", 0}},
      {TakeTool::chapter, true, chapter, 3725.9, {"Chapter 3 at 1:02:05", 2}},
      {TakeTool::chapter, true, plain, 10, {"New chapter at 0:10", 2}},
      {TakeTool::marker, true, plain, 10, {"Marker at 0:10", 3}},
      {TakeTool::chapter, false, paused, 10, {"No next chapter", 1}},
      {TakeTool::marker, false, paused, 10, {"No marker while paused", 1}},
      {TakeTool::marker, false, plain, 10, {"Not yet: the take is starting", 1}},
      {TakeTool::retake, false, paused, 10, {"Not yet: the take is starting", 1}},
      {TakeTool::pause, false, plain, 10, {"Not yet: the take is starting", 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(verb_toast(c.tool, c.accepted, c.state, c.clock), c.toast) << c.toast.text;
}

TEST(VirtualDevices, AreToldByWordsAnywhereInTheName) {
  // "Virtual" counts in any letter case, but "obs" and "Knobs" must not pass for "OBS". The name
  // starting with bytes 0xFF 0xFE isn't valid UTF-8 and must still be searched to its end. In that
  // literal the "V" ends the hex escape; a letter from A to F there would be read as part of it.
  const std::pair<const char*, bool> cases[] = {
      {"BlackHole 2ch", true},
      {"OBS Virtual Camera", true},
      {"OBS Studio", true},
      {"Knobs", false},
      {"obs", false},
      {"NDI Webcam", true},
      {"Camo Camera", true},
      {"Microsoft Teams Audio", true},
      {"Multi-Output Device", true},
      {"Desk Microphone", false},
      {"VIRTUAL MIC", true},
      {"\xff\xfeVirtual", true},
      {"", false},
  };
  for (const auto& [name, flag] : cases) EXPECT_EQ(is_virtual_device(name), flag) << name;
}

TEST(SittingTakes, TheNextNumberGoesOnFromTheProjectsTakes) {
  // The double slash in the third path is deliberate: paths compare by component, so it is the
  // same package as the first and Talk's highest number is 2. Comparing them as strings would miss
  // it.
  const std::vector<SittingTake> takes = {
      {"/lib/Talk.scrivala", "Talk", 1, 3725.9},
      {"/lib/Other.scrivala", "Other", 1, 59.99},
      {"/lib//Talk.scrivala", "Talk", 2, 12},
  };
  EXPECT_EQ(next_take(takes, std::filesystem::path("/lib/Talk.scrivala")), 3u);
  EXPECT_EQ(next_take(takes, std::filesystem::path("/lib/New.scrivala")), 1u);
  // Without a project the takes are counted, not their numbers compared: three takes give 4,
  // although the highest number is 2.
  EXPECT_EQ(next_take(takes, std::nullopt), 4u);
  EXPECT_EQ(next_take({}, std::nullopt), 1u);
  // A project that already holds takes from earlier sittings goes on from its highest number.
  EXPECT_EQ(next_take(takes, std::filesystem::path("/lib/New.scrivala"), 4), 5u);
  // The larger side wins: the project holds 1 but this sitting reached 2, so the next is 3. With 7
  // in the project, the next is 8.
  EXPECT_EQ(next_take(takes, std::filesystem::path("/lib/Talk.scrivala"), 1), 3u);
  EXPECT_EQ(next_take(takes, std::filesystem::path("/lib/Talk.scrivala"), 7), 8u);
  // The project's highest number is ignored when there is no project.
  EXPECT_EQ(next_take(takes, std::nullopt, 7), 4u);
  EXPECT_EQ(takes[0].detail(), "1:02:05 · Talk");
  EXPECT_EQ(takes[1].detail(), "0:59 · Other");
}

}  // namespace
}  // namespace corvelin::app::record
