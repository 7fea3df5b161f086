// Hostile pages against a page capture's confinement: redirects and scripts that lead to local files or to
// this computer, requests of every kind to a second loopback listener (which must see no connection), windows,
// dialogs, endless scripts and pages that never settle. Each row says what the capture answers.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/web/testing/loopback_site.h"
#include "media/web/testing/web_test_support.h"
#include "media/web/web_bridge.h"
#include "media/web_capture/page_capture.h"

namespace corvelin::web {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using corvelin::testing_support::ScratchFolder;
using testing_support::ConnectionCounter;
using testing_support::LoopbackSite;
using testing_support::off_main;
using testing_support::SitePage;

// The rows run one after another in a single test, so each page also has to leave the browser fit
// for the next one. The second listener counts connections over the whole run and is checked once
// at the end.
TEST(PageConfinement, HostilePagesGetNothingOutAndSayWhy) {
  CORVELIN_REQUIRE_BROWSER();
  set_main_thread_serves(true);
  LoopbackSite site;
  ConnectionCounter other;
  ScratchFolder scratch("page-confinement");
  // Serves both as the target of the pages and as part of the expected messages, which name the
  // address the page led to.
  const std::string there = fmt::format("http://127.0.0.1:{}/", other.port());
  const std::string led = "The page led to ";
  const std::string redirect_head = "Location: {}\r\n";
  // Answers 302 with `to` as the Location. The head is a run-time string, which fmt accepts as a
  // format only through `fmt::runtime`.
  auto redirect = [&](std::string to) {
    return SitePage{302, "", "text/html", fmt::format(fmt::runtime(redirect_head), to), {}};
  };
  site.add("/to-file", redirect("file:///etc/passwd"));
  site.add("/to-other-port", redirect(there));
  site.add("/to-v6", redirect(fmt::format("http://[::1]:{}/", other.port())));
  site.add("/to-number",
           fmt::format("<!doctype html><script>location.href = 'http://2130706433:{}/';</script>", other.port()));
  site.add("/script-to-file", "<!doctype html><script>location.href = 'file:///etc/hostname';</script>");
  // Tries the second listener by picture, frame, style sheet, fetch, web socket, WebRTC (TURN over
  // TCP, and STUN) and XMLHttpRequest, and a local file by fetch. The try blocks and catches let
  // the script go on to the next attempt when one is refused. In the format, {0} is the address
  // and {1} the port; doubled braces come out as the script's own single ones.
  site.add("/reaching", fmt::format(R"(<!doctype html><title>Reaching</title><p>reaching out</p>
    <img src="{0}img"><iframe src="{0}frame"></iframe><link rel=stylesheet href="{0}css">
    <script>
      fetch("{0}fetch").catch(function () {{}});
      try {{ new WebSocket("ws://127.0.0.1:{1}/ws"); }} catch (e) {{}}
      try {{ new WebSocket("ws://localhost:{1}/ws"); }} catch (e) {{}}
      try {{
        var pc = new RTCPeerConnection({{ iceServers: [{{ urls: "turn:127.0.0.1:{1}?transport=tcp", username: "u",
          credential: "p" }}, {{ urls: "stun:127.0.0.1:{1}" }}] }});
        pc.createDataChannel("x");
        pc.createOffer().then(function (o) {{ return pc.setLocalDescription(o); }});
      }} catch (e) {{}}
      var x = new XMLHttpRequest(); x.open("GET", "{0}xhr"); x.send();
      fetch("file:///etc/passwd").catch(function () {{}});
    </script>)",
                                    there, other.port()));
  // Opens a blank window and a second copy of itself, then goes through twenty rounds of an alert
  // and a confirm. A dialog holds up the page's script until it is answered.
  site.add("/windows", R"(<!doctype html><title>Windows</title><p>popping up</p><script>
      window.open("about:blank"); window.open("/windows");
      var n = 0; (function again() { if (n++ < 20) { alert("hi " + n); confirm("ok?"); setTimeout(again, 0); } })();
    </script>)");
  // The loop starts from a timer, so the script that sets it still ends normally. Once it spins,
  // the page's thread can't run anything else, the capture's own scripts included.
  site.add("/endless",
           "<!doctype html><title>Endless</title><p>spinning</p><script>setTimeout(function () { "
           "for (;;) {} }, 0);</script>");
  // Asks for a new picture every 80 ms. The changing number makes each address a new one, so the
  // page keeps making requests and doesn't fall quiet.
  site.add("/restless", R"(<!doctype html><title>Restless</title><p>restless page</p><script>
      var n = 0; setInterval(function () { var i = new Image(); i.src = "/nothing?" + (n++);
      document.body.appendChild(i); }, 80);</script>)");
  site.add("/gone", SitePage{404, "<p>gone</p>", "text/html", "", {}});
  site.add("/fine", "<!doctype html><title>Fine</title><p>all is well</p>");

  CaptureOptions options;
  options.policy = site.policy();
  // Kept short because some rows use a wait up in full: `/restless` the settling and `/endless`
  // the answer.
  options.times.load = 5s;
  options.times.first_settle = 3s;
  options.times.later_settle = 1s;
  options.times.answer = 4s;

  const struct {
    const char* path;
    std::string answer;  // empty: captured; else the start of the message
  } cases[] = {
      {"/to-other-port", led + there},
      {"/to-v6", led + fmt::format("http://[::1]:{}/", other.port())},
      {"/to-number", led + there},
      {"/to-file", "The page didn't load: the browser said net::ERR_UNSAFE_REDIRECT."},
      {"/script-to-file", ""},  // the navigation is refused and the page stays where it was
      {"/reaching", ""},
      {"/windows", ""},
      {"/endless", "the web view's browser ended (it didn't answer in time)"},
      {"/fine", ""},  // the next capture after an endless script works
      {"/restless", ""},
      {"/gone", "The page answered 404 (an error), so there's nothing to capture."},
  };
  for (const auto& c : cases) {
    PageAsk ask;
    ask.url = site.url(c.path);
    ask.path = scratch.path() / "shot.png";
    ask.width = 640;
    std::error_code ignored;
    // All rows share one path. A picture left by the row before would pass for this row's own, and
    // would fail the rows that expect no file.
    fs::remove(ask.path, ignored);
    auto shot = off_main([&] { return session_capture(ask, options); });
    if (c.answer.empty()) {
      EXPECT_TRUE(shot) << c.path << ": " << shot.error();
      EXPECT_TRUE(fs::exists(ask.path)) << c.path;
      // A page that doesn't fall quiet is captured all the same; `settled` is what tells the
      // caller.
      if (shot && std::string_view(c.path) == "/restless") {
        EXPECT_FALSE(shot->settled);
      }
    } else {
      ASSERT_FALSE(shot) << c.path;
      EXPECT_TRUE(shot.error().starts_with(c.answer)) << c.path << ": " << shot.error();
      EXPECT_FALSE(fs::exists(ask.path)) << c.path;
    }
  }
  // Gives a connection that is still on its way time to arrive, so that the zero isn't read too
  // early.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(other.connections(), 0) << "the second listener was reached";
}

}  // namespace
}  // namespace corvelin::web
