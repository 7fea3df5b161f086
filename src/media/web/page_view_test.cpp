/*
 * Opens real views on a loopback site and checks what comes back from scripts and shots, then that
 * a dropped view leaves neither folder nor process behind. The views are opened through off_main,
 * since their destructor waits for the browser only away from the web thread and the process's
 * main thread.
 */
#include "media/web/page_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "media/web/testing/loopback_site.h"
#include "media/web/testing/web_test_support.h"

namespace corvelin::web {
namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackSite;
using testing_support::off_main;

// Waits until the page's document has loaded.
bool loaded(const View& view) {
  // Makes up to 200 tries with 25 ms between them, so about five seconds plus the time of the
  // calls. The protocol is checked too because the blank page before the navigation also counts as
  // complete. A failed call is simply tried again.
  for (int i = 0; i < 200; ++i) {
    auto ready =
        view.evaluate_number("waiting", "document.readyState === 'complete' && location.protocol !== 'about:'");
    if (ready && *ready == 1.0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

TEST(PageView, LoadsScriptsSnapshotsAtScaleAndLeavesNothingWhenDropped) {
  CORVELIN_REQUIRE_BROWSER();
  LoopbackSite site;
  site.add("/", R"(<!doctype html><title>Hi</title><style>body{margin:0;background:#f00}</style>
<div style="height:3000px"></div>)");
  fs::path folder;
  std::uint64_t first_id = 0;
  off_main([&] {
    auto view = View::open(site.url("/"), "window.__started = (window.__started || 0) + 1;", 800, 450, site.policy());
    EXPECT_TRUE(view) << view.error();
    if (!view) return 0;
    folder = view->folder();
    first_id = view->id();
    EXPECT_TRUE(fs::is_directory(folder));
    // Masked with all permission bits, so the folder has to be exactly 0700, with nothing for
    // group or others.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(loaded(*view));
    EXPECT_EQ(view->evaluate_text("title", "document.title").value(), std::optional<std::string>("Hi"));
    // The script adds to a counter instead of setting a flag, so a second run in the same document
    // would show as 2.
    EXPECT_EQ(view->evaluate_number("start", "window.__started").value(), std::optional<double>(1));
    EXPECT_EQ(view->evaluate_number("not a number", "'x'").value(), std::nullopt);
    // The blank before "Version" shows that the suffix follows the browser's own agent and doesn't
    // stand alone.
    EXPECT_EQ(view->evaluate_number("agent", "navigator.userAgent.endsWith(' Version/18.0 Safari/605.1.15')").value(),
              std::optional<double>(1));
    auto thrown = view->evaluate_text("throwing", "throw new Error('boom')");
    EXPECT_FALSE(thrown);
    if (!thrown) {
      EXPECT_NE(thrown.error().find("the page's script failed ("), std::string::npos) << thrown.error();
    }

    // 800 by 450 at scale 2 has to give 1600 by 900 pixels, and the first pixel shows the page's
    // red background.
    auto shot = view->snapshot(800, 450, 2);
    EXPECT_TRUE(shot) << (shot ? "" : shot.error());
    if (shot) {
      EXPECT_EQ(shot->width, 1600u);
      EXPECT_EQ(shot->height, 900u);
      EXPECT_EQ(shot->rgba[0], 255);
      EXPECT_EQ(shot->rgba[1], 0);
    }
    EXPECT_TRUE(view->resize(320, 180));
    auto small = view->snapshot(320, 180, 1);
    EXPECT_TRUE(small && small->width == 320u && small->height == 180u);

    // A second view at the same time has a folder and an id of its own.
    auto other = View::open(site.url("/"), "", 400, 300, site.policy());
    EXPECT_TRUE(other) << other.error();
    if (other) {
      EXPECT_NE(other->id(), view->id());
      EXPECT_NE(other->folder(), view->folder());
    }
    return 0;
  });
  // Guards the two checks below: had the view failed to open, the path would be empty and its
  // absence would prove nothing.
  EXPECT_FALSE(folder.empty());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(testing_support::no_process_mentions(folder.string()));
}

TEST(PageView, RefusesAddressesItDoesNotTakeAndLeavesNoFolder) {
  // In turn: no scheme, a blank in the host, nothing at all, and a scheme that starts with a
  // digit. They are turned down before a browser is started, so this test doesn't require one.
  for (const char* bad : {"example.com/page", "http://exa mple.com/", "", "1http://x/"}) {
    auto view = off_main([&] { return View::open(bad, "", 400, 300); });
    ASSERT_FALSE(view) << bad;
    EXPECT_EQ(view.error(), std::string(bad) + " isn't an address the web view takes");
  }
  const fs::path tmp = fs::temp_directory_path();
  // The prefix holds this process's id, so folders of other processes running at the same time
  // don't fail the test.
  for (const auto& entry : fs::directory_iterator(tmp))
    EXPECT_FALSE(entry.path().filename().string().starts_with(fmt::format("nimbrello-page-{}-", ::getpid())))
        << entry.path();
}

}  // namespace
}  // namespace corvelin::web
