/*
 * Checks what PlatformOpener hands back for cameras, microphones, movie files and, through an X
 * server fixture, displays and windows: names, sizes and sources on success, a fixed sentence on
 * failure. Cameras and microphones are asked for by made-up ids, steered by environment variables
 * that a ScopedEnv holds for one scope. The device and screen tests with failing opens count
 * threads beforehand and compare afterwards, so a failed open that leaves a thread behind is
 * noticed. The screen tests map windows through the fixture's client and point the opener at that
 * same display before looking them up.
 */
#include "record/session/opener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "media/io/testing/scratch_folder_test_support.h"
#include "record/screen/testing/xvfb_fixture.h"
#include "record/screen/x11_content.h"
#include "record/session/testing/scoped_env.h"
#include "record/session/testing/thread_count.h"
#include "record/take/cursor_queue.h"
#include "record/take/sources.h"
#include "record/take/take_clock.h"

namespace corvelin::record::session {
namespace {

const auto kClock = std::make_shared<HostClock>();

// Threads of earlier work may still be ending; a thread left running by a failed open never does.
bool no_more_threads_than(std::size_t before) {
  // Five seconds is the most a failing check costs; a passing one returns as soon as the count is
  // down. The steady clock keeps a change of the system time from stretching or cutting the wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (thread_count() > before) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Copies of an opener hold the same kept-out list but their own display names. The two ready-made
// kinds differ in scope and sound: one takes all content without its own sound, the other just
// this process, named by its pid.
TEST(PlatformOpener, TheTwoKindsShareTheirKeptOutWindowsWithCopies) {
  const PlatformOpener all = PlatformOpener::defaults();
  EXPECT_TRUE(all.display_names.empty());
  EXPECT_EQ(all.sound_processes, std::nullopt);
  EXPECT_TRUE(all.excludes_own_sound);
  EXPECT_TRUE(std::holds_alternative<screen::content_scope::All>(all.scope));

  const PlatformOpener own = PlatformOpener::own_only();
  EXPECT_EQ(own.sound_processes, std::vector<std::int32_t>{static_cast<std::int32_t>(::getpid())});
  EXPECT_FALSE(own.excludes_own_sound);
  EXPECT_TRUE(std::holds_alternative<screen::content_scope::OwnProcess>(own.scope));
  // Compares the two holders, not the ids in them: filling the list of one kind must not reach the
  // other.
  EXPECT_NE(own.kept_out, all.kept_out);

  PlatformOpener copy = all;
  copy.display_names = {{1, "Copy"}};
  // The change is made through the original after the copy was taken, so the copy can show 7 and 8
  // only if both point at one list. It compiles on a const opener because the pointer is const,
  // not the list behind it.
  all.kept_out->replace({7, 8});
  EXPECT_EQ(copy.kept_out->copy(), (std::vector<std::uint32_t>{7, 8}));
  EXPECT_TRUE(all.display_names.empty());
}

TEST(PlatformOpener, MadeUpCamerasAndUnknownOnes) {
  PlatformOpener opener = PlatformOpener::defaults();
  {
    // The inner block ends this setting before the same variable is set again below. Without a
    // size in the environment the camera is expected at 1280 by 720.
    ScopedEnv size("CORVELIN_RECORD_MADE_UP_CAMERA_SIZE", nullptr);
    for (const char* id : {"corvelin-made-up-camera", "corvelin-made-up-anything"}) {
      auto opened = opener.camera(device_choice::Device{id}, kClock);
      ASSERT_TRUE(opened) << opened.error();
      EXPECT_EQ(opened->name, "Made-up camera");
      EXPECT_EQ(opened->width, 1280u);
      EXPECT_EQ(opened->height, 720u);
      EXPECT_EQ(opened->rate, (FrameRate{30, 1}));
      EXPECT_TRUE(opened->source);
    }
  }
  ScopedEnv size("CORVELIN_RECORD_MADE_UP_CAMERA_SIZE", "640x480");
  // The size comes from the environment here: "640x480" gives width 640 and height 480.
  // camera_parts needs neither opener nor clock, so the parsed size can be read on its own.
  auto parts = camera_parts(device_choice::Device{"corvelin-made-up-camera"});
  ASSERT_TRUE(parts);
  EXPECT_EQ(std::pair(parts->width, parts->height), std::pair(640u, 480u));

  // The prefix alone names no camera.
  const std::size_t threads = thread_count();
  for (const char* id : {"corvelin-made-up-", "no such camera"}) {
    auto missing = opener.camera(device_choice::Device{id}, kClock);
    ASSERT_FALSE(missing) << id;
    EXPECT_EQ(missing.error(), "That camera isn't connected.");
  }
  EXPECT_TRUE(no_more_threads_than(threads));
}

// Each row sets the reading variable, opens one id and expects either a name or the sentence for a
// missing microphone. The same "reading" id appears with and without a path, as its being
// connected depends on the variable and not on the id alone.
TEST(PlatformOpener, MadeUpMicrophones) {
  const struct {
    const char* id;
    const char* reading;
    std::optional<std::string> name;  // none: not connected
  } cases[] = {
      {"corvelin-made-up-mic-silent", nullptr, "Made-up mic (silent)"},
      {"corvelin-made-up-mic-empty", nullptr, "Made-up mic (empty)"},
      {"corvelin-made-up-mic-speech", nullptr, "Made-up mic (speech)"},
      {"corvelin-made-up-mic-reading", nullptr, std::nullopt},
      {"corvelin-made-up-mic-reading", "", std::nullopt},
      {"corvelin-made-up-mic-reading", "/tmp/some-reading.wav", "Made-up mic (reading)"},
      {"corvelin-made-up-mic-loud", nullptr, std::nullopt},
      {"no such microphone", nullptr, std::nullopt},
  };
  PlatformOpener opener = PlatformOpener::defaults();
  // Covers the successful rows too: each opened source is destroyed at the end of its round, so
  // its threads have to be gone as well.
  const std::size_t threads = thread_count();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Lives for one round, so the path of one row can't leak into the next.
    ScopedEnv reading("CORVELIN_RECORD_MADE_UP_READING", c.reading);
    auto opened = opener.mic(device_choice::Device{c.id});
    if (c.name) {
      ASSERT_TRUE(opened) << opened.error();
      EXPECT_EQ(opened->name, *c.name);
      EXPECT_TRUE(opened->source);
    } else {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error(), "That microphone isn't connected.");
    }
  }
  EXPECT_TRUE(no_more_threads_than(threads));
}

// The factory from movies() must refuse a path that is taken and accept a free one beside it. The
// pointer and system sound slots are only asked whether they give something.
TEST(PlatformOpener, MoviesRefuseAnExistingFileAndSlotsThatNeverFail) {
  testing_support::ScratchFolder scratch("opener-movies");
  { std::ofstream(scratch / "seg-001.mov") << "x"; }
  PlatformOpener opener = PlatformOpener::defaults();
  const MovieWriterFactory movies = opener.movies();
  // The file was written and closed in the line above. The sentence names the file without its
  // folder, so it doesn't depend on where the scratch folder lies.
  auto refused = movies(scratch / "seg-001.mov");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Cannot Save: the file seg-001.mov already exists");
  auto made = movies(scratch / "seg-002.mov");
  ASSERT_TRUE(made) << made.error();
  (*made)->abandon();

  EXPECT_TRUE(opener.cursor(1, kClock));
  EXPECT_TRUE(opener.system_sound());
}

// Adds nothing to the fixture; it gives these tests a suite name of their own while display(),
// display_id and client come from the base.
class OpenerScreens : public screen::XvfbClientTest {};

TEST_F(OpenerScreens, DisplaysAndWindowsWithTheirFacts) {
  PlatformOpener opener = PlatformOpener::defaults();
  opener.x_display = display();
  opener.display_names = {{display_id, "Studio"}};
  // These ids needn't belong to real windows: they only have to turn up in the display target's
  // keep_out further down.
  opener.kept_out->replace({41, 42});

  auto shown = screen_parts(opener, screen_choice::Display{display_id}, 25);
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ(shown->facts,
            (ScreenFacts{CaptureKind::display, {1920, 1080}, display_id, std::to_string(display_id), "Studio", false}));
  EXPECT_EQ(shown->options.rate, 25);
  EXPECT_EQ(shown->options.max_side, 3840u);
  EXPECT_FALSE(shown->options.shows_cursor);
  EXPECT_EQ(shown->options.display, display());
  // The cast to a reference throws if the feed is of another type, which fails the test. The
  // target is held by value, so it can be read after the expression ends.
  const screen::ScreenTarget kept = dynamic_cast<screen::ScreenCaptureFeed&>(*shown->feed).target();
  ASSERT_TRUE(std::holds_alternative<screen::screen_target::Display>(kept));
  EXPECT_EQ(std::get<screen::screen_target::Display>(kept).keep_out, (std::vector<std::uint32_t>{41, 42}));

  // With no name listed for the display, the name is built from its id, so display 5 would be
  // "Display 5".
  opener.display_names.clear();
  auto unnamed = screen_parts(opener, screen_choice::Display{display_id}, 30);
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->facts.name, fmt::format("Display {}", display_id));

  // A window across two monitors belongs to the one under its centre; it is named by title, else application,
  // else its id.
  const std::uint32_t left = client->add_monitor("LEFT", 0, 0, 960, 1080);
  client->add_monitor("RIGHT", 960, 0, 960, 1080);
  // Its top-left corner lies on the left monitor, its centre (1100, 300) on the right one.
  const std::uint32_t titled = client->map({800, 100, 600, 400, 0, "Notes", 4100, "Editor"});
  const std::uint32_t app_only = client->map({10, 10, 200, 200, 0, "", 4101, "Paint"});
  const std::uint32_t bare = client->map({10, 300, 200, 200, 0});
  // The windows are made on the client's connection and looked up on others, so the requests must
  // have reached the server before anyone asks.
  client->sync();
  // The server's full-screen monitor holds the centre too: the first monitor listed that holds it is the one.
  auto x = screen::XConnection::open(display());
  ASSERT_TRUE(x);
  auto monitors = screen::monitors(**x);
  ASSERT_TRUE(monitors);
  std::optional<std::uint32_t> under_centre;
  for (const screen::ScDisplay& monitor : *monitors) {
    const Rect& f = monitor.frame;
    // The upper bounds are exclusive, so a point on the shared edge at x = 960 counts for the
    // right monitor alone. The window's centre is 800 + 600 / 2 = 1100 and 100 + 400 / 2 = 300;
    // the left monitor ends at 960 and doesn't hold it.
    if (!under_centre && 1100 >= f.x && 1100 < f.x + f.width && 300 >= f.y && 300 < f.y + f.height) {
      under_centre = monitor.id;
    }
  }
  ASSERT_TRUE(under_centre);
  // If this were the left monitor, a lookup by the window's corner would pass as well and the row
  // for the titled window would prove nothing.
  ASSERT_NE(*under_centre, left);
  const struct {
    std::uint32_t id;
    std::string name;
    std::optional<std::uint32_t> display;
  } windows[] = {
      {titled, "Notes", *under_centre},
      {app_only, "Paint", std::nullopt},
      {bare, fmt::format("Window {}", bare), std::nullopt},
  };
  for (const auto& w : windows) {
    auto parts = screen_parts(opener, screen_choice::Window{w.id}, 30);
    ASSERT_TRUE(parts) << parts.error();
    EXPECT_EQ(parts->facts.name, w.name);
    EXPECT_EQ(parts->facts.identifier, std::to_string(w.id));
    EXPECT_EQ(parts->facts.kind, CaptureKind::window);
    EXPECT_TRUE(parts->facts.captures_cursor);
    EXPECT_TRUE(parts->options.shows_cursor);
    if (w.display) {
      EXPECT_EQ(parts->facts.display_id, *w.display);
    }
    // For the rows without an expected display it is enough that some monitor was found.
    EXPECT_NE(parts->facts.display_id, 0u);
  }

  // Goes through the whole opening instead of screen_parts; the size must be the one the window
  // was mapped with.
  auto opened = opener.screen(screen_choice::Window{titled}, kClock, 30);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->name, "Notes");
  EXPECT_EQ(opened->width, 600u);
  EXPECT_EQ(opened->height, 400u);
  EXPECT_TRUE(opened->source);
}

// Each choice that can't be opened must give its own sentence and no leftover thread. An opener
// limited to its own windows must treat a foreign one as closed.
TEST_F(OpenerScreens, WhatIsGoneOrNotChosenGivesItsSentenceAndLeavesNothingRunning) {
  PlatformOpener opener = PlatformOpener::defaults();
  opener.x_display = display();
  const std::uint32_t closed = client->map({10, 10, 200, 200, 0, "Soon gone", 4200, "Editor"});
  // Made and then destroyed, so the id was once valid; the sync makes sure it is gone before the
  // lookup.
  client->destroy(closed);
  client->sync();
  const std::size_t threads = thread_count();
  const struct {
    ScreenChoice choice;
    std::string sentence;
  } cases[] = {
      {screen_choice::None{}, "No screen was chosen."},
      {screen_choice::Display{display_id + 1000}, "That display isn't connected."},
      {screen_choice::Window{closed}, "That window has closed."},
      {screen_choice::Window{0x7fffffff}, "That window has closed."},
  };
  for (const auto& c : cases) {
    auto opened = opener.screen(c.choice, kClock, 30);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), c.sentence);
  }
  EXPECT_TRUE(no_more_threads_than(threads));

  // Only the own windows are looked up for an opener of its own windows.
  PlatformOpener own = PlatformOpener::own_only();
  own.x_display = display();
  const std::uint32_t other = client->map({10, 10, 200, 200, 0, "Other's", 4201, "Editor"});
  client->sync();
  // The window is still mapped at this point, so the refusal comes from the opener's scope and not
  // from the window being gone.
  auto refused = own.screen(screen_choice::Window{other}, kClock, 30);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "That window has closed.");
}

}  // namespace
}  // namespace corvelin::record::session
