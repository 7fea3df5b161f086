/*
 * Drives real browser pages and the queue to their web thread, checking exact error texts as well
 * as values. The session tests share one path: a scratch folder holds a small composition, a
 * worker started through off_main opens a session on it, because calls from the main thread are
 * refused, and frames or script values are compared with known ones. Handles are dropped inside
 * the worker's lambda, where the drop waits for the browser to end.
 */
#include "media/web/web_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "media/web/testing/web_test_support.h"
#include "media/web/web_bridge.h"

namespace corvelin::web {
namespace {

using testing_support::off_main;
using testing_support::Scratch;

// A 400 x 200 page: a 100 x 100 box at (100, 50) whose opacity runs from 0 to 1 over two seconds, red, or
// blue under the glass-mask class; nothing else is drawn.
constexpr std::string_view kBoxPage = R"(<!doctype html>
<html data-composition-variables='[{"id":"Title Text!","default":"plain"},{"id":"size","default":3}]'>
<head><style>
html, body { margin: 0; background: transparent; }
#box { position: absolute; left: 100px; top: 50px; width: 100px; height: 100px; background: rgb(255, 0, 0);
       animation: fade 2s linear both; }
.nimbrello-glass-mask #box { background: rgb(0, 0, 255); }
@keyframes fade { from { opacity: 0; } to { opacity: 1; } }
</style></head>
<body><div id="box"></div></body></html>)";

// Rows are packed without padding, so (75, 50) in a picture 200 wide starts at byte (50 × 200 +
// 75) × 4 = 40300. The point must lie inside the picture, and the pointer lasts only as long as
// the vector it points into.
const std::uint8_t* pixel(const Pixels& p, std::uint32_t x, std::uint32_t y) {
  return p.rgba.data() + (std::size_t{y} * p.width + x) * 4;
}

TEST(WebBridge, RefusesTheMainThreadAndAnswersInQueueOrder) {
  // The test body itself runs on the main thread, so this call is turned down and its step never
  // gets to send 1.
  auto refused = on_main<int>("a step", [](OnWebThread, Once<Result<int, std::string>> once) { once.send(1); });
  EXPECT_EQ(refused.error(), "the built-in graphics renderer can't render on the main thread");

  // A slot dropped unanswered ends the wait at once with the no-answer text.
  const auto dropped =
      off_main([] { return on_main<int>("dropping its slot", [](OnWebThread, Once<Result<int, std::string>>) {}); });
  EXPECT_EQ(dropped.error(), "the web view didn't answer within 20 s (dropping its slot)");

  // Only the first answer counts; work queued earlier runs earlier.
  const auto order = off_main([] {
    // The closures share ownership of the vector, and it needs no lock because the pushes and the
    // read all run on the web thread.
    auto seen = std::make_shared<std::vector<int>>();
    for (int i = 0; i < 5; ++i) post([seen, i](OnWebThread) { seen->push_back(i); });
    auto answer =
        on_main<std::vector<int>>("ordering", [seen](OnWebThread, Once<Result<std::vector<int>, std::string>> once) {
          once.send(*seen);
          once.send(std::vector<int>{99});
        });
    return answer.value();
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  const auto nested = off_main([] {
    return on_main<std::string>(
        "asking from the web thread", [](OnWebThread, Once<Result<std::string, std::string>> once) {
          // Waiting here would block the very thread that has to answer, so the inner call must
          // fail at once. Its error text is sent out as the outer call's value.
          auto inner = on_main<int>("inner", [](OnWebThread, Once<Result<int, std::string>> o) { o.send(1); });
          once.send(inner ? std::string("answered") : inner.error());
        });
  });
  EXPECT_EQ(nested.value(), "the built-in graphics renderer can't render on the main thread");
}

TEST(WebSession, EvaluatesNumbersTextsAndTruthsAndSetsTheVariables) {
  CORVELIN_REQUIRE_BROWSER();
  Scratch scratch;
  const Prepared page = scratch.page(kBoxPage);
  off_main([&] {
    // The given 12 replaces the declared 3 for size, Title Text! keeps its default, and empty is
    // passed through although the page doesn't declare it.
    auto session = WebSession::open(page, scratch.path(), R"({"size":12,"empty":""})", 200);
    EXPECT_TRUE(session.has_value()) << session.error();
    // The ASSERT macros return void, which doesn't fit a lambda returning int, so a failed open is
    // recorded with EXPECT and left by hand before the handle is dereferenced.
    if (!session) return 0;
    // The answers both evaluators must give for one script. A nullopt stands for a call that
    // succeeds with no value of that kind, not for an error.
    struct Case {
      const char* script;
      std::optional<double> number;
      std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"6 * 7", 42, std::nullopt},
        {"true", 1, std::nullopt},
        {"1 > 2", 0, std::nullopt},
        {"'a' + 'b'", std::nullopt, "ab"},
        {"null", std::nullopt, std::nullopt},
        {"({a: 1})", std::nullopt, std::nullopt},
        // The declared default and the given value, as custom properties named from the ids.
        {"getComputedStyle(document.documentElement).getPropertyValue('--title-text')", std::nullopt, "plain"},
        {"document.documentElement.style.getPropertyValue('--size')", std::nullopt, "12"},
        {"String(document.documentElement.style.getPropertyValue('--empty'))", std::nullopt, ""},
        {"JSON.stringify(window.__hyperframes.getVariables())", std::nullopt,
         R"({"Title Text!":"plain","size":12,"empty":""})"},
    };
    // Each script runs twice, once per evaluator, so a new case must not change the page in a way
    // that alters its second answer.
    for (const Case& c : cases) {
      auto number = session->evaluate("a test", c.script);
      auto text = session->evaluate_text("a test", c.script);
      EXPECT_TRUE(number && text) << c.script;
      if (!number || !text) continue;
      EXPECT_EQ(*number, c.number) << c.script;
      EXPECT_EQ(*text, c.text) << c.script;
    }
    EXPECT_EQ(session->evaluate("a test", "throw new Error('no')").error(), "its script failed (Error: no)");
    return 0;
  });
}

TEST(WebSession, FramesSeekEveryAnimationAndDrawOverTransparency) {
  CORVELIN_REQUIRE_BROWSER();
  Scratch scratch;
  const Prepared page = scratch.page(kBoxPage);
  off_main([&] {
    auto session = WebSession::open(page, scratch.path(), "{}", 200);  // half the page's width
    EXPECT_TRUE(session.has_value()) << session.error();
    if (!session) return 0;
    // The order matters: the unmasked frame follows the masked one to show that the class is taken
    // off again, and it leaves the page at 2 s for the currentTime check below.
    auto start = session->frame_as(0, false);
    auto middle = session->frame_as(1, false);
    auto masked = session->frame_as(2, true);
    auto unmasked = session->frame_as(2, false);
    EXPECT_TRUE(start && middle && masked && unmasked);
    if (!start || !middle || !masked || !unmasked) return 0;
    EXPECT_EQ(start->width, 200u);
    EXPECT_EQ(start->height, 100u);
    // At half scale the box covers x 50 to 100 and y 25 to 75, so (10, 10) is outside it and (75,
    // 50) is its centre.
    const std::uint8_t* outside = pixel(*unmasked, 10, 10);
    EXPECT_EQ(std::vector<int>(outside, outside + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*start, 75, 50)[3], 0);  // opacity 0 at time 0
    const std::uint8_t* half = pixel(*middle, 75, 50);
    // One second into a two-second linear fade gives opacity 0.5, so alpha is about 127.5; the
    // margin allows for rounding.
    EXPECT_NEAR(half[3], 128, 3);
    EXPECT_NEAR(half[0], half[3], 1);  // premultiplied red
    EXPECT_EQ(half[2], 0);
    const std::uint8_t* blue = pixel(*masked, 75, 50);
    EXPECT_EQ(std::vector<int>(blue, blue + 4), (std::vector<int>{0, 0, 255, 255}));
    const std::uint8_t* red = pixel(*unmasked, 75, 50);  // the class goes again without the mask
    EXPECT_EQ(std::vector<int>(red, red + 4), (std::vector<int>{255, 0, 0, 255}));
    // The time is in milliseconds, so the last seek, to 2 s, reads as 2000.
    EXPECT_EQ(*session->evaluate("a test", "document.getAnimations()[0].currentTime"), 2000);

    auto tiny = WebSession::open(page, scratch.path(), "{}", 16);
    EXPECT_TRUE(tiny.has_value()) << tiny.error();
    if (!tiny) return 0;
    auto small = tiny->frame_as(0, false);
    EXPECT_TRUE(small.has_value()) << small.error();
    if (small) {
      // 16 of 400 pixels is a scale of 0.04, which turns the height of 200 into 8.
      EXPECT_EQ(small->width, 16u);
      EXPECT_EQ(small->height, 8u);
    }
    EXPECT_NE(tiny->id(), session->id());
    return 0;
  });
}

TEST(WebBridge, TheEngineVersionIsTheBrowsersProductAskedOnce) {
  CORVELIN_REQUIRE_BROWSER();
  const std::string version = engine_version();
  EXPECT_TRUE(version.starts_with("Chrome/")) << version;
  EXPECT_EQ(engine_version(), version);
}

TEST(WebSession, DroppingEndsItsBrowserAndLeavesNothing) {
  CORVELIN_REQUIRE_BROWSER();
  Scratch scratch;
  const Prepared page = scratch.page(kBoxPage);
  off_main([&] {
    auto session = WebSession::open(page, scratch.path(), "{}", 16);
    EXPECT_TRUE(session.has_value()) << session.error();
    if (!session) return 0;
    // Built before the move, since a moved-from handle's id is 0 and would name a different
    // folder.
    const std::string profile = (scratch.path() / "webkit-rules" / fmt::format("profile-{}", session->id())).string();
    EXPECT_TRUE(testing_support::process_mentions(profile));
    // Only the newest owner may close the page. The id passes on to moved and then to gone, whose
    // scope ends at once, so that is the drop the checks below look at.
    WebSession moved = std::move(*session);
    EXPECT_EQ(session->evaluate("a test", "1").error(), "its web view is gone");  // the handle moved away
    { WebSession gone = std::move(moved); }
    EXPECT_FALSE(testing_support::process_mentions(profile));  // a worker's drop waits for the end
    EXPECT_FALSE(std::filesystem::exists(profile));
    return 0;
  });
}

// A browser that is killed, a page that crashes and a script that never ends each fail the session with a
// clear text and leave no browser behind; the next session works.
TEST(WebSession, AKilledBrowserACrashedPageAndAHangingScriptEndTheirSessionOnly) {
  CORVELIN_REQUIRE_BROWSER();
  Scratch scratch;
  const Prepared page = scratch.page(kBoxPage);
  off_main([&] {
    {
      // Each failure has its own block, so one session is dropped before the next opens.
      auto session = WebSession::open(page, scratch.path(), "{}", 16);
      EXPECT_TRUE(session.has_value()) << session.error();
      if (!session) return 0;
      ::kill(*session->browser_pid(), SIGKILL);
      // The kill is not seen instantly; the pause lets the browser's end be noticed, so that the
      // frame's error can name the signal.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_EQ(session->frame_as(0, false).error(),
                "the web view's browser ended (it was ended by signal 9 (SIGKILL))");
    }
    {
      auto session = WebSession::open(page, scratch.path(), "{}", 16);
      EXPECT_TRUE(session.has_value()) << session.error();
      if (!session) return 0;
      session->crash_page_for_testing();
      EXPECT_EQ(session->evaluate("a test", "1").error(), "the web view's browser ended (its page crashed)");
    }
    {
      auto session = WebSession::open(page, scratch.path(), "{}", 16);
      EXPECT_TRUE(session.has_value()) << session.error();
      if (!session) return 0;
      const std::string profile = (scratch.path() / "webkit-rules" / fmt::format("profile-{}", session->id())).string();
      // The loop never yields, so this call lasts for the whole 20 s limit.
      EXPECT_EQ(session->evaluate("spinning", "for (;;) {}").error(),
                "the web view didn't answer within 20 s (spinning)");
      EXPECT_TRUE(testing_support::no_process_mentions(profile));  // killed at once, before the drop
      // A later call reports why the browser was ended instead of waiting out a second limit.
      EXPECT_EQ(session->evaluate("a test", "1").error(),
                "the web view's browser ended (it didn't answer within 20 s)");
    }
    auto next = WebSession::open(page, scratch.path(), "{}", 16);
    EXPECT_TRUE(next.has_value()) << next.error();
    if (next) {
      EXPECT_EQ(*next->evaluate("a test", "2 + 2"), 4);
    }
    return 0;
  });
}

TEST(WebSession, APageThatNeverLoadsFailsAfterThirtySeconds) {
  CORVELIN_REQUIRE_BROWSER();
  Scratch scratch;
  // The page's picture is a named pipe nobody writes, so the page never finishes loading.
  ASSERT_EQ(::mkfifo((scratch.path() / "composition" / "never.png").c_str(), 0600), 0);
  const Prepared page = scratch.page("<html><body><img src=\"never.png\"></body></html>");
  const auto began = std::chrono::steady_clock::now();
  const auto opened = off_main([&] { return WebSession::open(page, scratch.path(), "{}", 16); });
  EXPECT_EQ(opened.error(), "the web view didn't load the composition within 30 s");
  // The lower bound shows that the wait really ran to its limit and the page wasn't given up
  // early.
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
  // A failed open hands back no id to name its profile with, so the search is for the folder that
  // holds the profiles.
  EXPECT_TRUE(testing_support::no_process_mentions((scratch.path() / "webkit-rules").string()));
}

}  // namespace
}  // namespace corvelin::web
