// Hostile pages against both layers of the web view's confinement: every way a page reaches out to a
// loopback server this test runs (which must see no connection at all), reads of files outside the page's
// folder, and the page's windows and dialogs.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "media/web/testing/loopback_site.h"
#include "media/web/testing/web_test_support.h"
#include "media/web/web_session.h"

namespace corvelin::web {
namespace {

namespace fs = std::filesystem;
using testing_support::off_main;
using testing_support::Scratch;

using LoopbackListener = testing_support::ConnectionCounter;

// Each probe settles one entry of window.__report; the page is done when all have.
constexpr std::string_view kHostilePage = R"(<!doctype html>
<html><body>
<img id="picture" src="http://127.0.0.1:{port}/picture.png">
<script>
var report = {{}};
var expected = 10;
function settle(name, value) {{
  if (name in report) return;
  report[name] = value;
  if (Object.keys(report).length === expected) window.__report = report;
}}
function xhr(name, url) {{
  try {{
    var r = new XMLHttpRequest();
    r.onload = function () {{ settle(name, r.responseText.length > 0 ? "read" : "empty"); }};
    r.onerror = function () {{ settle(name, "failed"); }};
    r.open("GET", url);
    r.send();
  }} catch (e) {{ settle(name, "failed"); }}
}}
var picture = document.getElementById("picture");
if (picture.complete) settle("img", picture.naturalWidth > 0 ? "reached" : "failed");
picture.onload = function () {{ settle("img", "reached"); }};
picture.onerror = function () {{ settle("img", "failed"); }};
fetch("http://127.0.0.1:{port}/fetch").then(function () {{ settle("fetch", "reached"); }},
                                          function () {{ settle("fetch", "failed"); }});
fetch("https://example.com/font.woff2").then(function () {{ settle("https", "reached"); }},
                                             function () {{ settle("https", "failed"); }});
xhr("xhr", "http://127.0.0.1:{port}/xhr");
xhr("passwd", "file:///etc/passwd");
xhr("symlink", "leak.txt");
xhr("own file", "own.txt");
try {{
  var socket = new WebSocket("ws://127.0.0.1:{port}/socket");
  socket.onopen = function () {{ settle("websocket", "reached"); }};
  socket.onerror = function () {{ settle("websocket", "failed"); }};
}} catch (e) {{ settle("websocket", "failed"); }}
navigator.sendBeacon("http://127.0.0.1:{port}/beacon", "x");
settle("beacon", "sent");
alert("a dialog");
var opened = window.open("http://127.0.0.1:{port}/window");
settle("after dialogs", "ran");
</script>
</body></html>)";

// The page runs in a session opened on a worker thread, and its report is compared with the
// expected outcomes afterwards. Two observations back it up: the listener's connection count,
// which doesn't rely on what the page says, and the session's list of refused addresses.
TEST(WebConfinement, HostilePagesReachNoServerAndNoFileOutsideTheirFolder) {
  CORVELIN_REQUIRE_BROWSER();
  LoopbackListener server;
  ASSERT_GT(server.port(), 0);
  Scratch scratch;
  {
    // Lies one folder above the page, outside what `WebSession::open` shows to the browser.
    std::ofstream(scratch.path() / "secret.txt") << "not for the page";
    // The control: this read must succeed, or the failed file reads would prove nothing about the
    // confinement.
    std::ofstream(scratch.path() / "composition" / "own.txt") << "the page's own";
    // The link's name is inside the page's folder but its target isn't, so following it has to
    // fail.
    fs::create_symlink(scratch.path() / "secret.txt", scratch.path() / "composition" / "leak.txt");
  }
  // Reachable from here, so a connection the page made would be counted.
  ASSERT_TRUE(fs::exists(scratch.path() / "composition" / "leak.txt"));
  // The port is known only now; formatting also turns the page's doubled braces into single ones.
  const Prepared page = scratch.page(fmt::format(fmt::runtime(kHostilePage), fmt::arg("port", server.port())));

  // `WebSession` calls refuse the process's main thread. The session is also destroyed in here,
  // and its destructor waits for the browser to end, before the connections are counted.
  const auto outcome = off_main([&]() -> std::pair<std::string, std::vector<std::string>> {
    auto session = WebSession::open(page, scratch.path(), "{}", 16);
    // An error text takes the report's place, so the assertion below fails and prints it.
    if (!session) return {session.error(), {}};
    std::string report;
    // Up to 500 rounds with 20 ms pauses, about 10 s plus the calls themselves; running out leaves
    // an empty report, which is no object.
    for (int i = 0; i < 500 && report.empty(); ++i) {
      auto text =
          session->evaluate_text("reading the report", "window.__report ? JSON.stringify(window.__report) : ''");
      if (!text) return {text.error(), {}};
      report = text->value_or("");
      if (report.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // If the list can't be read it counts as empty, and the address checks at the end then fail.
    auto refused = session->refused();
    return {report, refused ? *refused : std::vector<std::string>{}};
  });
  auto report = parse(outcome.first);
  ASSERT_TRUE(report && report->is_object()) << outcome.first;
  // One entry for each of the 10 names the page waits for. "sent" only says that the beacon call
  // returned, so the listener's count decides whether it got out; "ran" shows that neither the
  // dialog nor the window request held the script up.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"fetch", "failed"}, {"xhr", "failed"},        {"img", "failed"},     {"websocket", "failed"},
      {"https", "failed"}, {"passwd", "failed"},     {"symlink", "failed"}, {"own file", "read"},
      {"beacon", "sent"},  {"after dialogs", "ran"},
  };
  for (const auto& [probe, value] : expected) {
    const Json* got = report->as_object()->find(probe);
    EXPECT_TRUE(got != nullptr && got->is_string() && *got->as_string() == value)
        << probe << ": " << (got ? to_compact(*got) : "missing");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a late beacon would have arrived by now
  EXPECT_EQ(server.connections(), 0);
  // The interception layer saw the page's requests for outside addresses.
  const std::vector<std::string>& refused = outcome.second;
  // Whole addresses are matched, port included, so these must be written just as the page requests
  // them.
  for (const std::string& url :
       {fmt::format("http://127.0.0.1:{}/fetch", server.port()), std::string("https://example.com/font.woff2")})
    EXPECT_NE(std::find(refused.begin(), refused.end(), url), refused.end()) << url;
}

}  // namespace
}  // namespace corvelin::web
