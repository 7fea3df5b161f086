/*
 * Checks size parsing, EDID decoding and the listing of displays, windows, cameras and
 * microphones. The parsing and EDID tests call plain functions with fixed text and hand-built
 * blocks. The Devices tests work against the X server of their fixture: they create windows,
 * monitors or properties through an XClient, sync, and then ask the platform functions about that
 * display by name. A Listing carries the inputs of such a query and is asked again after a field
 * changes.
 */
#include "record/session/devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "record/screen/testing/xvfb_fixture.h"
#include "record/session/testing/scoped_env.h"
#include "record/session/x11_outputs.h"

namespace corvelin::record::session {
namespace {

using Size2 = std::pair<std::uint32_t, std::uint32_t>;

// The accepted rows have even sides from 16 to 7680. Blanks around a number and one leading plus
// sign are tolerated, but not a blank between the sign and its digits or inside a number.
TEST(ParseSize, Texts) {
  const struct {
    // A std::string rather than a char pointer, because one row holds a NUL: its length, 3 + 1 + 4
    // = 8, is given so that the text doesn't end after 640.
    std::string text;
    std::optional<Size2> size;
  } cases[] = {
      {"1920x1080", Size2{1920, 1080}},
      {"  1920 x  1080 \t", Size2{1920, 1080}},
      {"+640x+480", Size2{640, 480}},
      {"16x7680", Size2{16, 7680}},
      {"1920X1080", std::nullopt},  // upper-case X
      {"15x20", std::nullopt},      // odd
      {"14x20", std::nullopt},      // below 16
      {"17x20", std::nullopt},
      {"7682x20", std::nullopt},  // above 7680
      {"1920x", std::nullopt},
      {"x1080", std::nullopt},
      {"+x+", std::nullopt},
      {"-640x480", std::nullopt},
      {"640x-480", std::nullopt},
      {"+ 640x480", std::nullopt},
      {"640x480x2", std::nullopt},
      {"0x640x480", std::nullopt},
      {"4294967296x480", std::nullopt},  // overflows 32 bits
      {"4294967294x480", std::nullopt},  // fits, too large
      {"64 0x480", std::nullopt},
      {"640x480\xff", std::nullopt},
      {std::string("640\0x480", 8), std::nullopt},
      {"", std::nullopt},
      {"1e3x480", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_size(c.text), c.size);
  }
}

// A value that can't be used falls back to 1280 by 720 as a whole: 641x480 doesn't keep its good
// height of 480.
TEST(ParseSize, MadeUpCameraSizeFromTheEnvironment) {
  const struct {
    const char* value;
    Size2 size;
  } cases[] = {
      {nullptr, {1280, 720}}, {"640x480", {640, 480}},   {"641x480", {1280, 720}},
      {"", {1280, 720}},      {"\xc3\x28", {1280, 720}},
  };
  for (const auto& c : cases) {
    ScopedEnv size("CORVELIN_RECORD_MADE_UP_CAMERA_SIZE", c.value);
    EXPECT_EQ(made_up_camera_size(), c.size) << (c.value ? c.value : "unset");
  }
}

// An EDID base block with a monitor name descriptor in the second slot.
std::string edid_named(std::string_view name) {
  std::string edid(128, '\0');
  edid.replace(0, 8, std::string("\x00\xff\xff\xff\xff\xff\xff\x00", 8));
  // A base block's four descriptors are 18 bytes long and start at byte 54, so the second starts
  // at 54 + 18 = 72.
  const std::size_t at = 72;
  // Bytes 0 to 2 of the descriptor stay zero, which marks it as something other than a timing;
  // byte 3 then tells its kind, 0xFC for the monitor name.
  edid[at + 3] = static_cast<char>(0xFC);
  std::string text(name);
  text += '\n';
  // The name field has 13 bytes. "X" becomes the letter, a line feed and eleven blanks; a name of
  // 13 letters grows to 14 with the line feed, and the resize cuts that off again.
  text.resize(13, ' ');
  edid.replace(at + 5, 13, text);
  return edid;
}

TEST(X11Outputs, EdidNamesUuidsAndBuiltInPanels) {
  EXPECT_EQ(edid_monitor_name(edid_named("DELL U2720Q")), "DELL U2720Q");
  EXPECT_EQ(edid_monitor_name(edid_named("ABCDEFGHIJKLM")), "ABCDEFGHIJKLM");  // 13 characters, no line feed
  EXPECT_EQ(edid_monitor_name(edid_named("")), std::nullopt);
  EXPECT_EQ(edid_monitor_name(std::string(128, '\0')), std::nullopt);
  EXPECT_EQ(edid_monitor_name("short"), std::nullopt);

  const std::string uuid = edid_uuid(edid_named("X"));
  // Stops the test on a wrong length, because the lines below index up to 23.
  ASSERT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid[8], '-');
  EXPECT_EQ(uuid[13], '-');
  EXPECT_EQ(uuid[18], '-');
  EXPECT_EQ(uuid[23], '-');
  EXPECT_EQ(uuid, edid_uuid(edid_named("X") + "extension blocks are not hashed"));
  EXPECT_NE(uuid, edid_uuid(edid_named("Y")));
  // The first 16 bytes of SHA-256 of 128 zero bytes.
  EXPECT_EQ(edid_uuid(std::string(128, '\0')), "38723A2E-5E8A-17AA-7950-DC008209944E");

  for (const char* name : {"eDP-1", "LVDS1", "DSI-1"}) EXPECT_TRUE(builtin_output_name(name)) << name;
  for (const char* name : {"HDMI-1", "DP-1", "screen", "", "edp-1"}) EXPECT_FALSE(builtin_output_name(name)) << name;
}

class Devices : public screen::XvfbTest {};

// The windows are mapped in an order unlike the expected one, so that a listing in mapping or
// stacking order fails. In each map call the third and fourth numbers are width and height,
// followed further on by title, process id and application name.
TEST_F(Devices, DisplaysAndWindowsInTheirOrder) {
  auto client = screen::XClient::connect(display());
  const auto pid = static_cast<std::uint32_t>(::getpid());
  // Listed: the own windows first, then by application name, then by id.
  const std::uint32_t zed = client->map({0, 0, 200, 100, 0, "Zed", 4000, "Zeta"});
  const std::uint32_t own_b = client->map({0, 0, 300, 200, 0, "Own B", pid, "Mine"});
  const std::uint32_t alpha_2 = client->map({0, 0, 80, 60, 0, "Second", 4001, "Alpha"});
  const std::uint32_t alpha_1 = client->map({0, 0, 90, 70, 0, "First", 4001, "Alpha"});
  const std::uint32_t app_only = client->map({0, 0, 100, 100, 0, "", 4002, "Bravo"});
  const std::uint32_t own_a = client->map({0, 0, 100, 100, 0, "Own A", pid, "Mine"});
  // Left out: too narrow, too low, off screen, neither title nor application.
  client->map({0, 0, 79, 100, 0, "Narrow", 4003, "Alpha"});
  client->map({0, 0, 100, 59, 0, "Low", 4003, "Alpha"});
  client->unmap(client->map({0, 0, 100, 100, 0, "Hidden", 4003, "Alpha"}));
  client->map({0, 0, 100, 100, 0, "", 4003, ""});
  // The listing gets the display's name and not this client, so the windows must have reached the
  // server before it looks.
  client->sync();

  Listing listing;
  listing.x_display = display();
  const auto found = platform::devices(listing);
  std::vector<std::uint32_t> ids;
  for (const WindowEntry& window : found.windows) ids.push_back(window.id);
  // "Mine" would sort after "Alpha" and "Bravo"; it leads because own windows go first. min and
  // max put the two own ids in order without relying on how the server hands them out.
  const std::vector<std::uint32_t> expected = {
      std::min(own_a, own_b), std::max(own_a, own_b), alpha_1, alpha_2, app_only, zed};
  // Same application: by id, whatever the stacking.
  std::vector<std::uint32_t> want = expected;
  if (alpha_2 < alpha_1) std::swap(want[2], want[3]);
  EXPECT_EQ(ids, want);
  ASSERT_EQ(found.windows.size(), 6u);
  const WindowEntry& first_own = found.windows[0];
  EXPECT_TRUE(first_own.own);
  EXPECT_EQ(first_own.app, "Mine");
  EXPECT_EQ(first_own.bundle, "Mine");
  const WindowEntry& bravo = found.windows[4];
  EXPECT_EQ(bravo.title, "");
  EXPECT_EQ(bravo.app, "Bravo");
  EXPECT_FALSE(bravo.own);
  const WindowEntry* second_alpha = &found.windows[2];
  if (second_alpha->id != alpha_2) second_alpha = &found.windows[3];
  EXPECT_EQ(second_alpha->width, 80);
  EXPECT_EQ(second_alpha->height, 60);

  // Only the own windows.
  listing.own_windows = true;
  const auto own = platform::devices(listing);
  ASSERT_EQ(own.windows.size(), 2u);
  EXPECT_TRUE(own.windows[0].own && own.windows[1].own);

  // One display, the main one, named from the listing or by its id.
  ASSERT_EQ(found.displays.size(), 1u);
  const DisplayEntry& shown = found.displays[0];
  EXPECT_TRUE(shown.main);
  EXPECT_EQ(shown.width, 1920);
  EXPECT_EQ(shown.height, 1080);
  EXPECT_EQ(shown.name, fmt::format("Display {}", shown.id));
  listing.display_names = {{shown.id, ""}};
  EXPECT_EQ(platform::devices(listing).displays[0].name, fmt::format("Display {}", shown.id));
  // Names are matched by id: the entry for another id stands first and must not be taken.
  listing.display_names = {{shown.id + 1, "Other"}, {shown.id, "Studio"}};
  EXPECT_EQ(platform::devices(listing).displays[0].name, "Studio");
}

TEST_F(Devices, MoreMonitorsScreensAndNames) {
  auto client = screen::XClient::connect(display());
  const std::uint32_t left = client->add_monitor("LEFT", 0, 0, 960, 1080);
  const std::uint32_t right = client->add_monitor("RIGHT", 960, 0, 960, 1080);
  client->sync();
  Listing listing;
  listing.x_display = display();
  const auto found = platform::devices(listing);
  // At least two, because the test leaves open whether the display the server started with stays
  // listed.
  ASSERT_GE(found.displays.size(), 2u);
  EXPECT_TRUE(found.displays[0].main);
  for (std::size_t i = 1; i < found.displays.size(); ++i) EXPECT_FALSE(found.displays[i].main);
  bool saw_left = false;
  for (const DisplayEntry& entry : found.displays) {
    if (entry.id != left) continue;
    saw_left = true;
    EXPECT_EQ(entry.width, 960);
  }
  EXPECT_TRUE(saw_left);

  // A monitor over part of the screen has no output: no name, no EDID.
  const auto names = platform::display_names(display());
  ASSERT_EQ(names.size(), found.displays.size());
  for (const auto& [id, name] : names) {
    if (id == right) {
      EXPECT_EQ(name, fmt::format("Display {}", id));
    }
    EXPECT_FALSE(name.empty());
  }
  EXPECT_EQ(platform::display_uuid(right, display()), std::nullopt);

  // The window manager's work area narrows the visible frame.
  const std::uint32_t area[4] = {0, 30, 1920, 1050};
  // The area is left, top, width and height: a strip of 30 pixels at the top is taken, leaving
  // 1080 - 30 = 1050. It is passed as the raw bytes of four 32-bit values.
  client->set_property(client->root(), "_NET_WORKAREA", "CARDINAL", 32,
                       std::string_view(reinterpret_cast<const char*>(area), sizeof area));
  client->sync();
  const auto screens = platform::screens(display());
  bool saw_right = false;
  for (const ScreenEntry& entry : screens) {
    EXPECT_FALSE(entry.builtin);
    EXPECT_EQ(entry.uuid, std::nullopt) << "a virtual server has no EDID";
    if (entry.id != right) continue;
    saw_right = true;
    EXPECT_EQ(entry.frame, (Rect{960, 0, 960, 1080}));
    // The visible frame is the overlap: the right half spans 960 to 1920 across and the work area
    // 30 to 1080 down, giving 960 by 1050 at (960, 30).
    EXPECT_EQ(entry.visible, (Rect{960, 30, 960, 1050}));
  }
  EXPECT_TRUE(saw_right);
}

TEST_F(Devices, MadeUpDevicesComeFirst) {
  Listing listing;
  listing.x_display = display();
  listing.made_up = true;
  const std::vector<DeviceEntry> sound_mics = {
      {"corvelin-made-up-mic-silent", "Made-up mic (silent)", false},
      {"corvelin-made-up-mic-empty", "Made-up mic (empty)", false},
      {"corvelin-made-up-mic-speech", "Made-up mic (speech)", false},
  };
  // The cast is needed because the braced list must have one element type, and a bare nullptr
  // isn't a const char*.
  for (const char* reading : {static_cast<const char*>(nullptr), "", "/tmp/reading.wav"}) {
    ScopedEnv env("CORVELIN_RECORD_MADE_UP_READING", reading);
    const auto found = platform::devices(listing);
    ASSERT_FALSE(found.cameras.empty());
    EXPECT_EQ(found.cameras[0], (DeviceEntry{"corvelin-made-up-camera", "Made-up camera", false}));
    std::vector<DeviceEntry> expected = sound_mics;
    // Unset and empty both leave three made-up microphones; a path adds the fourth. The test
    // doesn't create that file.
    if (reading != nullptr && *reading != 0)
      expected.push_back({"corvelin-made-up-mic-reading", "Made-up mic (reading)", false});
    // Microphones of the machine itself may follow. The assertion also keeps the range taken below
    // within the vector.
    ASSERT_GE(found.mics.size(), expected.size());
    EXPECT_EQ(std::vector<DeviceEntry>(found.mics.begin(), found.mics.begin() + static_cast<long>(expected.size())),
              expected);
    for (std::size_t i = expected.size(); i < found.mics.size(); ++i) {
      EXPECT_NE(found.mics[i].id.rfind("corvelin-made-up-", 0), 0u) << "only the listed made-up mics";
    }
  }
  listing.made_up = false;
  for (const DeviceEntry& mic : platform::devices(listing).mics) EXPECT_NE(mic.id.rfind("corvelin-made-up-", 0), 0u);
}

// A display no server holds. Not the number this test's server just gave up: servers started by tests running
// beside it take the lowest free number, so that one may be live again at once; none of them climbs this high.
std::string display_no_server_holds() {
  // Both the socket and the lock file are looked for, since either one marks a number as in use.
  // If 5000 is taken, the next try is 5001.
  for (int n = 5000;; ++n) {
    const std::string number = std::to_string(n);
    const bool taken =
        std::filesystem::exists("/tmp/.X11-unix/X" + number) || std::filesystem::exists("/tmp/.X" + number + "-lock");
    if (!taken) return ":" + number;
  }
}

// The first argument of permissions decides the answer once the display is gone: false gives
// notAsked, true gives denied.
TEST_F(Devices, PermissionsFollowTheDisplay) {
  EXPECT_EQ(platform::permissions(false, display()).screen, Permission::allowed);
  EXPECT_TRUE(platform::ask(true, true, true).empty());
  end_server();
  const std::string gone = display_no_server_holds();
  EXPECT_EQ(platform::permissions(false, gone).screen, Permission::notAsked);
  EXPECT_EQ(platform::permissions(true, gone).screen, Permission::denied);
  // Without a display: no displays and no windows, the rest still listed.
  Listing listing;
  listing.x_display = gone;
  listing.made_up = true;
  const auto found = platform::devices(listing);
  EXPECT_TRUE(found.displays.empty());
  EXPECT_TRUE(found.windows.empty());
  EXPECT_FALSE(found.cameras.empty());
  EXPECT_EQ(platform::screens(gone), std::vector<ScreenEntry>{});
  EXPECT_EQ(platform::display_names(gone), DisplayNames{});
}

}  // namespace
}  // namespace corvelin::record::session
