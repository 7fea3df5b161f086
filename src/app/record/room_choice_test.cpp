/*
 * Checks how the recording picks are written as keys, stored in the settings, resolved against
 * listed sources and updated when a window has changed. Most tests walk a table and print the key,
 * the settings text or the row's name on a failure, so a new case is usually one more row. The
 * small builders below keep those rows short. Settings are made from JSON text or by save_into,
 * and listings are plain values, so no real device or window is needed.
 */
#include "app/record/room_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/library/settings.h"
#include "core/json/parse.h"

namespace corvelin::app::record {
namespace {

namespace device_choice = ::corvelin::record::session::device_choice;
namespace screen_choice = ::corvelin::record::session::screen_choice;

ScreenSetting none() { return {screen_setting::None{}}; }
ScreenSetting main_display() { return {screen_setting::Main{}}; }
ScreenSetting display(std::uint32_t id) { return {screen_setting::Display{id}}; }
// The reference is filled by position: number, bundle, app, title. Rows with three empty strings
// stand for a window known by its number alone.
ScreenSetting window(WindowRef ref) { return {screen_setting::Window{std::move(ref)}}; }
DeviceChoice device(std::string id) { return device_choice::Device{std::move(id)}; }
const DeviceChoice kDefault = device_choice::Default{};
const DeviceChoice kNoDevice = device_choice::None{};

TEST(ScreenSettingKey, ReadsBackOnlyWhatItWrites) {
  // Keys match with their case, and the number must fill everything after the first colon:
  // "display:1:2" leaves "1:2", which isn't a number. The two long window numbers sit on either
  // side of the 32-bit limit, the first accepted and the second refused.
  const std::pair<const char*, std::optional<ScreenSetting>> cases[] = {
      {"none", none()},
      {"main", main_display()},
      {"display:7", display(7)},
      {"display:+7", display(7)},
      {"window:+42", window({42, "", "", ""})},
      {"window:4294967295", window({4294967295u, "", "", ""})},
      {"window:4294967296", std::nullopt},
      {"window:-1", std::nullopt},
      {"window:+", std::nullopt},
      {"display:", std::nullopt},
      {"display:1x", std::nullopt},
      {"display:1:2", std::nullopt},
      {"DISPLAY:1", std::nullopt},
      {"Main", std::nullopt},
      {"screen:1", std::nullopt},
      {"main:", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [key, setting] : cases) {
    EXPECT_EQ(ScreenSetting::from_key(key), setting) << key;
    // A key with a plus is accepted but not written that way: "display:+7" reads as display 7,
    // whose key is "display:7". Those rows are therefore left out of the check in the other
    // direction.
    if (setting && std::string_view(key).find('+') == std::string_view::npos) {
      EXPECT_EQ(setting->key(), key);
    }
  }
  // The facts of a window don't enter its key; save_into stores them apart, in recordWindow.
  EXPECT_EQ(window({9, "org.example.Editor", "Editor", "Notes"}).key(), "window:9");
}

TEST(DeviceKey, ReadsBackOnlyWhatItWrites) {
  // An id is kept as it stands, with colons, spaces and bytes beyond ASCII. The word "device"
  // without its colon and the colon without an id are both refused.
  const std::pair<const char*, std::optional<DeviceChoice>> cases[] = {
      {"none", kNoDevice},
      {"default", kDefault},
      {"device:usb-cam:01", device("usb-cam:01")},
      {"device:Kamera \xc3\xa9", device("Kamera \xc3\xa9")},
      {"device:", std::nullopt},
      {"device", std::nullopt},
      {"Default", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [key, choice] : cases) {
    EXPECT_EQ(device_from_key(key), choice) << key;
    if (choice) {
      EXPECT_EQ(device_key(*choice), key);
    }
  }
}

// The prefix must stand at the very start and be followed by something, so neither the bare prefix
// nor an id that merely contains it counts. The last two checks go through the overload that takes
// a pick, where Default has no id to look at.
TEST(MadeUpDevices, AreNamedByThePrefixAndSomethingAfterIt) {
  EXPECT_TRUE(is_made_up("corvelin-made-up-camera"));
  EXPECT_FALSE(is_made_up("corvelin-made-up-"));
  EXPECT_FALSE(is_made_up("corvelin-made-up"));
  EXPECT_FALSE(is_made_up("my-corvelin-made-up-camera"));
  EXPECT_FALSE(is_made_up(kDefault));
  EXPECT_TRUE(is_made_up(device("corvelin-made-up-mic")));
}

TEST(RoomChoiceSettings, EachKeyFallsBackOnItsOwn) {
  // Runs the whole way from text through Settings to the picks, so a row also covers how the
  // settings themselves read a key.
  const auto read = [](std::string_view text) {
    auto json = parse(text);
    EXPECT_TRUE(json) << text;
    // A file the settings can't read counts as one with nothing set.
    auto settings = Settings::from_json(*json);
    return RoomChoice::from_settings(settings ? *settings : Settings{});
  };
  const RoomChoice defaults{main_display(), kDefault, kDefault, true};
  struct Case {
    const char* settings;
    RoomChoice choice;
  };
  // Each row breaks or sets a few keys and expects the others at their defaults. Two rows concern
  // recordWindow: beside "display:2" it has no effect, and with two entries instead of three the
  // window keeps its number 42 but gets no facts.
  const Case cases[] = {
      {"{}", defaults},
      {R"({"recordScreen": "display:"})", defaults},
      {R"({"recordScreen": "DISPLAY:2"})", defaults},
      {R"({"recordScreen": "display:2", "recordWindow": ["b", "a", "t"]})", {display(2), kDefault, kDefault, true}},
      {R"({"recordScreen": "window:+42", "recordWindow": ["b", "a"]})",
       {window({42, "", "", ""}), kDefault, kDefault, true}},
      {R"({"recordScreen": "window:42", "recordWindow": ["org.example", "Editor", "Notes \u2014 1"]})",
       {window({42, "org.example", "Editor", "Notes \u2014 1"}), kDefault, kDefault, true}},
      {R"({"recordCamera": "device:", "recordMic": "none", "recordSystemSound": false})",
       {main_display(), kDefault, kNoDevice, false}},
      {R"({"recordCamera": "device:cam-1", "recordMic": "device:corvelin-made-up-mic"})",
       {main_display(), device("cam-1"), device("corvelin-made-up-mic"), true}},
      // A key of the wrong type makes the whole file unreadable, so every pick is its default.
      {R"({"recordScreen": 3, "recordMic": "none"})", defaults},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.settings), c.choice) << c.settings;
}

TEST(RoomChoiceSettings, SavedPicksReadBack) {
  // The order matters because the rows share one Settings object: the window row stores facts, and
  // the display row after it has to clear them.
  const RoomChoice choices[] = {
      {window({7, "org.example", "Editor", "Notes"}), device("cam"), kNoDevice, false},
      {display(3), kNoDevice, device("mic"), true},
      {none(), kDefault, kDefault, true},
  };
  Settings settings;
  // Old facts are planted first, so the first row also shows that they are replaced and not kept.
  settings.recordWindow = std::array<std::string, 3>{"stale", "stale", "stale"};
  for (const RoomChoice& choice : choices) {
    choice.save_into(settings);
    EXPECT_EQ(RoomChoice::from_settings(settings), choice) << choice.screen.key();
    // Facts are present exactly when the saved key names a window.
    EXPECT_EQ(settings.recordWindow.has_value(), choice.screen.key().starts_with("window:")) << choice.screen.key();
  }
  // These look at the raw values left by the last row. Default picks are written out as "default"
  // and true, not left unset.
  EXPECT_EQ(settings.recordScreen, "none");
  EXPECT_EQ(settings.recordCamera, "default");
  EXPECT_EQ(settings.recordSystemSound, true);
}

// Gone sources fall back and only the screen says so; without a sound server neither the machine's sound nor
// its sources can be recorded, and the choice leaves them out with one sentence, once, whatever else is picked.
TEST(RoomChoiceResolve, GoneSourcesFallBackAndSoundWithoutAServerIsLeftOut) {
  const WindowRef notes{11, "org.example", "Editor", "Notes"};
  // Lists is filled by position: displays, windows, cameras, microphones, main display. The
  // remaining fields keep their defaults, so this machine has a sound server and a camera.
  const Lists listed{{1, 2}, {notes}, {"cam-1", "corvelin-made-up-cam"}, {"mic-1"}, screen_choice::Display{1}};
  // With no display the main one is None, which is also where a display that is gone ends up.
  const Lists nothing{{}, {}, {}, {}, screen_choice::None{}};
  Lists silent{{1}, {}, {}, {"corvelin-made-up-mic"}, screen_choice::Display{1}};
  silent.sound_server = false;
  // The same machine with one microphone that isn't made up, enough for resolve_noting to keep the
  // default microphone and to drop only the system sound.
  Lists alsa = silent;
  alsa.mics.push_back("ALSA:hw:0,0");
  Lists no_camera = listed;
  no_camera.cameras.clear();
  // Emptying the list isn't enough: it is this flag that turns the default camera into none. The
  // "nothing" listing has no cameras either, and there Default stays.
  no_camera.no_camera = true;
  const char* both = "No sound server answers, so neither the system's sound nor a microphone can be recorded.";
  const char* system = "No sound server answers, so the system's sound can't be recorded.";
  // The sound sentence defaults to none, and the loop compares it for each row, so a row that
  // leaves it out also checks that no sentence is given.
  struct Case {
    const char* name;
    RoomChoice choice;
    Lists lists;
    Choice resolved;
    std::optional<std::string> note;
    std::optional<std::string> sound_note = std::nullopt;
  };
  // The row with "pulse:usb" goes through three steps: the device isn't listed and becomes
  // Default, no reachable microphone turns Default into None, and the sentence still comes because
  // the original pick was a real microphone. In the last row system sound is on but no screen is
  // picked, so nothing is lost and no sentence is expected.
  const Case cases[] = {
      {"all listed",
       {display(2), device("cam-1"), device("mic-1"), true},
       listed,
       {screen_choice::Display{2}, device("cam-1"), device("mic-1"), true},
       std::nullopt},
      {"main and defaults",
       {main_display(), kDefault, kNoDevice, false},
       listed,
       {screen_choice::Display{1}, kDefault, kNoDevice, false},
       std::nullopt},
      {"no screen",
       {none(), kDefault, kDefault, true},
       nothing,
       {screen_choice::None{}, kDefault, kDefault, true},
       std::nullopt},
      {"unplugged display",
       {display(5), kDefault, kDefault, true},
       listed,
       {screen_choice::Display{1}, kDefault, kDefault, true},
       "The display chosen isn't connected, so the main display is recorded."},
      {"no display at all",
       {display(5), kDefault, kDefault, true},
       nothing,
       {screen_choice::None{}, kDefault, kDefault, true},
       "The display chosen isn't connected, so the main display is recorded."},
      {"window reopened under a new number",
       {window({3, "org.example", "Editor", "Notes"}), kDefault, kDefault, true},
       listed,
       {screen_choice::Window{11}, kDefault, kDefault, true},
       std::nullopt},
      {"window closed",
       {window({3, "org.example", "Editor", "Draft"}), kDefault, kDefault, true},
       listed,
       {screen_choice::Display{1}, kDefault, kDefault, true},
       "“Editor — Draft” isn't open, so the main display is recorded."},
      {"window without facts",
       {window({3, "", "", ""}), kDefault, kDefault, true},
       listed,
       {screen_choice::Display{1}, kDefault, kDefault, true},
       "“Window 3” isn't open, so the main display is recorded."},
      {"made-up camera gone, real mic gone",
       {main_display(), device("corvelin-made-up-other"), device("mic-2"), true},
       listed,
       {screen_choice::Display{1}, kNoDevice, kDefault, true},
       std::nullopt},
      {"real camera gone",
       {main_display(), device("cam-2"), device("corvelin-made-up-mic"), true},
       listed,
       {screen_choice::Display{1}, kDefault, kNoDevice, true},
       std::nullopt},
      {"no sound server: screen with its sound, the default mic",
       {main_display(), kNoDevice, kDefault, true},
       silent,
       {screen_choice::Display{1}, kNoDevice, kNoDevice, false},
       std::nullopt,
       both},
      {"no sound server: a mic of the server's, gone with it",
       {none(), kNoDevice, device("pulse:usb"), true},
       silent,
       {screen_choice::None{}, kNoDevice, kNoDevice, false},
       std::nullopt,
       both},
      {"no sound server: screen without its sound, no mic",
       {main_display(), kNoDevice, kNoDevice, false},
       silent,
       {screen_choice::Display{1}, kNoDevice, kNoDevice, false},
       std::nullopt},
      {"no sound server: the made-up mic still records",
       {main_display(), kNoDevice, device("corvelin-made-up-mic"), false},
       silent,
       {screen_choice::Display{1}, kNoDevice, device("corvelin-made-up-mic"), false},
       std::nullopt},
      {"no sound server, but ALSA alone reaches a mic: only the system's sound is lost",
       {main_display(), kNoDevice, kDefault, true},
       alsa,
       {screen_choice::Display{1}, kNoDevice, kDefault, false},
       std::nullopt,
       system},
      {"no camera on the machine: the default camera records none",
       {main_display(), kDefault, kDefault, true},
       no_camera,
       {screen_choice::Display{1}, kNoDevice, kDefault, true},
       std::nullopt},
      {"no camera on the machine: a camera that's gone records none too",
       {main_display(), device("cam-1"), kDefault, true},
       no_camera,
       {screen_choice::Display{1}, kNoDevice, kDefault, true},
       std::nullopt},
      {"no sound server, ALSA's mic and no screen",
       {none(), kNoDevice, kDefault, true},
       alsa,
       {screen_choice::None{}, kNoDevice, kDefault, false},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The call is const and takes the listing as a value, so rows can share listings and don't
    // depend on their order.
    const Resolved r = c.choice.resolve_noting(c.lists);
    EXPECT_EQ(r.choice, c.resolved);
    EXPECT_EQ(r.note, c.note);
    EXPECT_EQ(r.sound_note, c.sound_note);
  }
}

TEST(RoomChoiceRefound, AWindowListedUnderChangedFactsIsTakenOver) {
  const WindowRef listed_notes{11, "org.example", "Editor", "Notes"};
  const Lists lists{{1}, {listed_notes, {12, "org.other", "Other", "Notes"}}, {}, {}, screen_choice::Display{1}};
  // Number 3 isn't listed, but the same facts are, under 11. The result must carry 11 while the
  // camera, microphone and sound picks stay as they were.
  const RoomChoice moved{window({3, "org.example", "Editor", "Notes"}), device("cam"), kNoDevice, false};
  const auto found = moved.refound(lists);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (RoomChoice{window(listed_notes), device("cam"), kNoDevice, false}));

  const auto found_again = [&](ScreenSetting screen) {
    return RoomChoice{screen, kDefault, kDefault, true}.refound(lists);
  };
  // Three ways to get nothing: the listed window equals the pick, no listed window matches it, or
  // the pick isn't a window at all.
  EXPECT_FALSE(found_again(window(listed_notes))) << "nothing changed";
  EXPECT_FALSE(found_again(window({3, "org.example", "Editor", "Gone"})));
  EXPECT_FALSE(found_again(display(9)));
  // A window remembered by number alone is found by number, and takes on the listed window's facts.
  const auto by_number = found_again(window({11, "", "", ""}));
  ASSERT_TRUE(by_number);
  EXPECT_EQ(by_number->screen, window(listed_notes));
}

TEST(ScreenSettingPicks, WindowsByNumberTheRestByKindAndId) {
  // The first two rows pull number and facts apart: the same number with other facts is the same
  // source, and the same facts under another number are not.
  const struct {
    ScreenSetting a;
    ScreenSetting b;
    bool picks;
  } cases[] = {
      {window({4, "x", "X", "One"}), window({4, "y", "Y", "Two"}), true},
      {window({4, "x", "X", "One"}), window({5, "x", "X", "One"}), false},
      {display(1), display(1), true},
      {display(1), display(2), false},
      {main_display(), main_display(), true},
      {none(), none(), true},
      {main_display(), display(1), false},
      {none(), main_display(), false},
      {display(4), window({4, "", "", ""}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.picks(c.b), c.picks) << c.a.key() << " " << c.b.key();
    // Asked the other way round as well, since picks must not depend on which side holds the
    // window.
    EXPECT_EQ(c.b.picks(c.a), c.picks) << c.b.key() << " " << c.a.key();
  }
}

}  // namespace
}  // namespace corvelin::app::record
