/*
 * Checks page sessions in two ways: the state reader and the script builders are tested on plain
 * text with no browser, and the rest open pages in a browser and read them back. The fixture
 * serves one small page per behaviour from a loopback site, while the unreachable cases use a
 * closed port and a server that hangs up. Browser work runs in a lambda given to off_main. The
 * usual order is open, check that it opened, settle, then read, because the reads expect a page
 * that has finished loading. Checks inside those lambdas are EXPECT, since an ASSERT returns
 * nothing and can't be used where a value is returned.
 */
#include "media/web/page_session.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "media/web/testing/loopback_site.h"
#include "media/web/testing/web_test_support.h"

namespace corvelin::web {
namespace {

using namespace std::chrono_literals;
using testing_support::LoopbackSite;
using testing_support::off_main;
using testing_support::SitePage;

// Only the load is cut short, for the page that never loads; each step keeps the default time to answer, since a
// browser starting on a loaded machine can take seconds.
PageTimes short_times() {
  PageTimes t;
  // The settling test relies on this number twice: in the "within 3 s" message and in the shortest
  // time that failure may take.
  t.load = 3s;
  return t;
}

// A session that didn't open is a failure, and the caller stops rather than reach into it.
bool opened(const Result<PageSession, std::string>& session) {
  // ADD_FAILURE records the failure without returning, so it works in a function with a result.
  // The message is built only on failure, where error() holds something.
  if (!session) ADD_FAILURE() << "the session didn't open: " << session.error();
  return session.has_value();
}

TEST(PageState, ReadsLenientlyAndRefusesWhatIsNoObject) {
  // One good value or odd case per field: 2.0 must read as the integer 2, the text "x" and the
  // number 7 are of the wrong type and leave 0 and an empty title, and the unknown "extra" is
  // ignored.
  auto s = read_page_state(R"({"ready":"complete","images":2.0,"pending":"x","height":1234.5,"title":7,)"
                           R"("href":"http://a/","status":404,"scrollY":-3,"extra":[1]})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->ready, "complete");
  EXPECT_EQ(s->images, 2);
  EXPECT_EQ(s->pending, 0);
  EXPECT_EQ(s->height, 1234.5);
  EXPECT_EQ(s->title, "");
  EXPECT_EQ(s->status, 404);
  // A negative scroll position is kept as read, not raised to 0.
  EXPECT_EQ(s->scrollY, -3);
  // The empty text and the lone brace don't parse at all, while the array, the string and null are
  // valid JSON of another kind. Both sorts must give the same error.
  for (const char* bad : {"", "[]", "\"text\"", "{", "null"}) {
    auto refused = read_page_state(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), "the page's state didn't read");
  }
}

TEST(PageScripts, FrameAndMarksScriptsCarryTheirValues) {
  const double progress[] = {0.123456, 1.0};
  const std::string frame = frame_js(progress, -5);
  // Matches the arguments at the script's closing call: -5 is raised to 0, 0.123456 is rounded to
  // four decimals as 0.1235, and 1.0 is written as 1.
  EXPECT_NE(frame.find("})(0, [0.1235,1])"), std::string::npos) << frame;
  // NaN must become 0 as well, since it would fail a plain "below 0" comparison. No marks gives an
  // empty array, not a missing argument.
  EXPECT_NE(frame_js({}, std::nan("")).find("})(0, [])"), std::string::npos);
  const page_capture::MarkBox marks[] = {{{10, 20, 30, 40}, 4}};
  // The colour ends in a double quote on purpose: it must come out escaped, or it would end the
  // script's string early and break the call.
  const std::string drawn = marks_js(marks, "rgba(1,2,3,0.5)\"");
  EXPECT_NE(drawn.find(R"(})([[10,20,30,40,4]], "rgba(1,2,3,0.5)\"", 0.45))"), std::string::npos) << drawn;
  EXPECT_EQ(banner_selectors().size(), 30u);
  // The size alone wouldn't notice a reordering, so one place in the list is pinned too.
  EXPECT_EQ(banner_selectors()[8], "[id^=\"sp_message_container\"]");
}

// One page per behaviour, on one site, each read through a session of its own.
class PageSessionOnSite : public ::testing::Test {
 protected:
  // Runs before each test on a fresh fixture, so the pages are in place before a session opens
  // one.
  void SetUp() override {
    site.add("/quiet", "<!doctype html><title> Quiet </title><h1>Top</h1><p>Nothing moves here.</p>");
    // Adds a picture with a new address every 100 ms, so there is always fresh activity and the
    // page can't become quiet.
    site.add("/feed", R"(<!doctype html><title>Feed</title><div id=f></div><script>
      var n = 0;
      setInterval(function () { var i = new Image(); i.src = "/plain?" + (n++);
        document.getElementById("f").appendChild(i); }, 100);
    </script>)");
    site.add("/fetching", R"(<!doctype html><title>Fetching</title><script>fetch("/slow");</script>)");
    // The fetch has to be still under way while the test polls for about a second, so keep this
    // delay well above that.
    site.add("/slow", SitePage{200, "{}", "application/json", "", 2500ms});
    // The error page has a title and text of its own, so what makes settling fail is the status
    // and not an empty page.
    site.add("/missing", SitePage{404, "<!doctype html><title>Gone</title><p>Not found</p>", "text/html", "", {}});
    // Three blocks should be hidden and three paragraphs or boxes left: the first paragraph
    // mentions cookies but isn't fixed, "nobutton" is fixed and mentions them but has no button,
    // and "after" is ordinary text.
    site.add("/banners", R"(<!doctype html><title>Banners</title><style>body{margin:0}</style>
      <p>We use cookies in this static paragraph, and say so.</p>
      <div id="cookie-banner">Selector-named banner</div>
      <div id=foot style="position:fixed;bottom:0;left:0">This site uses cookies. <button>Accept</button></div>
      <div id=nobutton style="position:fixed;top:0;right:0">Cookie settings live elsewhere</div>
      <p id=after>The secret phrase hides in the banner</p>
      <div style="position:fixed;bottom:40px" id=foot2>Consent please <span>the hidden words here</span><a class=button>OK</a></div>)");
    // Doubled braces are how fmt writes a single one; the lone pair takes the 300 letters. The h1
    // comes last in the source but sits at 100 px, above the others, so source order and page
    // order differ.
    site.add("/headings", fmt::format(R"(<!doctype html><title>Headings</title><style>body{{margin:0}}</style>
      <div style="height:500px"></div><h2>Second   heading
      here</h2><div style="height:500px"></div><h3>{}</h3>
      <h1 style="position:absolute;top:100px;margin:0">First</h1><h4 style="display:none">Hidden</h4>)",
                                      std::string(300, 'x')));
    site.add("/plain", "<!doctype html><title>Plain</title><p>no headings at all</p>");
    // The first quote is split by a bold element, two texts are never visible, and the 4000 px
    // spacer makes the page far taller than the 450 px view so that it can scroll.
    site.add("/quotes", R"(<!doctype html><title>Quotes</title><style>body{margin:0;font:16px sans-serif}</style>
      <p>The quick <b>brown fox</b> jumps over the lazy dog.</p>
      <p>Twice said is twice said.</p><p>Twice said again.</p>
      <div style="display:none">collapsed words live here</div>
      <script>var inScript = "words only in a script";</script>
      <div style="height:4000px"></div><p>the end</p>)");
    // Two password fields, one of them invisible, so a count of every field would give 2 instead
    // of 1.
    site.add("/login", R"(<!doctype html><title>Sign in</title><form><input type=password>
      <input type=password style="visibility:hidden"></form>)");
  }

  LoopbackSite site;
};

TEST_F(PageSessionOnSite, SettlesWhenQuietAndSaysWhyWhenItCannot) {
  CORVELIN_REQUIRE_BROWSER();
  off_main([&] {
    {
      // Each case has its own block, so one session is gone before the next opens.
      auto session = PageSession::open(site.url("/quiet"), 800, 450, site.policy(), short_times());
      if (!opened(session)) return 0;
      auto settled = session->settle(10s);
      EXPECT_TRUE(settled) << settled.error();
      if (settled) {
        EXPECT_TRUE(settled->quiet);
        // The page's title has spaces around it; the state holds it trimmed.
        EXPECT_EQ(settled->state.title, "Quiet");
        EXPECT_EQ(settled->state.href, site.url("/quiet"));
        EXPECT_EQ(settled->state.status, 200);
        EXPECT_EQ(settled->state.ready, "complete");
      }
    }
    {
      auto session = PageSession::open(site.url("/feed"), 800, 450, site.policy(), short_times());
      if (!opened(session)) return 0;
      const auto began = std::chrono::steady_clock::now();
      auto settled = session->settle(1500ms);
      // Running out of time is a result with quiet false, not an error, so both parts are checked.
      EXPECT_TRUE(settled && !settled->quiet) << "an endless feed never settles";
      // The limit is 1.5 s; the rest is slack for a slow machine.
      EXPECT_LT(std::chrono::steady_clock::now() - began, 4s);
    }
    {
      auto session = PageSession::open(site.url("/fetching"), 800, 450, site.policy(), short_times());
      if (!opened(session)) return 0;
      bool saw_pending = false;
      // Polls up to 40 times, 25 ms apart. Both conditions must hold in the same reading: the
      // document is complete, yet the fetch still counts, so readiness alone can't pass for quiet.
      for (int i = 0; i < 40 && !saw_pending; ++i) {
        auto s = session->state();
        saw_pending = s && s->pending > 0 && s->ready == "complete";
        std::this_thread::sleep_for(25ms);
      }
      EXPECT_TRUE(saw_pending) << "a fetch under way counts as pending";
      auto settled = session->settle(10s);
      EXPECT_TRUE(settled && settled->quiet && settled->state.pending == 0);
    }
    {
      auto session = PageSession::open(site.url("/missing"), 800, 450, site.policy(), short_times());
      if (!opened(session)) return 0;
      auto settled = session->settle(10s);
      EXPECT_FALSE(settled);
      if (!settled) {
        EXPECT_EQ(settled.error(), "The page answered 404 (an error), so there's nothing to capture.");
      }
    }
    {
      // The blank page never counts as loaded, so the 3 s load time ends the wait before the 10 s
      // limit does.
      auto session = PageSession::open("about:blank", 800, 450, site.policy(), short_times());
      if (!opened(session)) return 0;
      const auto began = std::chrono::steady_clock::now();
      auto settled = session->settle(10s);
      EXPECT_FALSE(settled);
      if (!settled) {
        EXPECT_EQ(settled.error(), "The page didn't load within 3 s (no answer, or the address doesn't exist).");
      }
      EXPECT_GE(std::chrono::steady_clock::now() - began, 3s);
    }
    return 0;
  });
}

// A port of this computer where nothing listens: bound for its number, then let go.
std::uint16_t closed_port() {
  // The port field stays zero, which asks the system to pick a free port; getsockname then reads
  // which one. If either call fails the result is 0, which the test refuses.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// A server on this computer that takes every connection and closes it at once, saying nothing.
class SilentServer {
 public:
  // If any step fails, the constructor returns early with port 0 and no thread, and the test
  // checks for that port before going on.
  SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    // The thread gets its own copy of the descriptor and touches no member, so it doesn't depend
    // on the object's state. Its loop ends when accept4 fails, which the destructor brings about.
    thread_ = std::thread([fd = fd_] {
      for (int taken; (taken = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) ::close(taken);
    });
  }
  // The order matters: shutdown wakes the thread blocked in accept4, join waits for it to leave,
  // and only then is the descriptor closed. Closing first could let its number be reused while the
  // thread still holds it.
  ~SilentServer() {
    ::shutdown(fd_, SHUT_RDWR);
    // There is no thread to join when the constructor gave up early.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

TEST(PageSessionUnreached, APageThatCantBeHadSaysWhyAsSoonAsItIsKnown) {
  CORVELIN_REQUIRE_BROWSER();
  const std::uint16_t port = closed_port();
  const SilentServer silent;
  ASSERT_NE(port, 0);
  ASSERT_NE(silent.port(), 0);
  // Both loopback ports are allowed, so these cases fail at the connection and not at the policy.
  EgressPolicy local;
  local.allowed.push_back({*parse_ip("127.0.0.1"), port});
  local.allowed.push_back({*parse_ip("127.0.0.1"), silent.port()});
  // Long enough for a slow name lookup to fail first: the answer must not wait the load out.
  PageTimes times;
  times.load = 20s;
  const struct {
    std::string address;
    // Three of the answers stop at an open bracket, because the reason that follows isn't pinned
    // here.
    std::string answer;  // its start
  } cases[] = {
      {"http://nowhere.invalid/page", "The page couldn't be reached: nowhere.invalid has no address ("},
      {"https://nowhere.invalid/page", "The page couldn't be reached: nowhere.invalid has no address ("},
      {fmt::format("http://127.0.0.1:{}/", port),
       fmt::format("The page couldn't be reached: nothing answered at 127.0.0.1:{} (", port)},
      // The gate reached it; what went wrong is the browser's to say.
      {fmt::format("http://127.0.0.1:{}/", silent.port()),
       "The page didn't load: the browser said net::ERR_EMPTY_RESPONSE."},
  };
  off_main([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.address);
      auto session = PageSession::open(c.address, 800, 450, local, times);
      // An unreachable address still opens; the failure is expected from settle. A session that
      // didn't open skips just its own case.
      if (!opened(session)) continue;
      const auto began = std::chrono::steady_clock::now();
      // This limit is longer than the 20 s load time, so an answer in under 20 s shows that
      // neither was waited out.
      auto settled = session->settle(30s);
      EXPECT_FALSE(settled);
      if (settled) continue;
      EXPECT_TRUE(settled.error().starts_with(c.answer)) << settled.error();
      EXPECT_LT(std::chrono::steady_clock::now() - began, times.load);
    }
    return 0;
  });
}

TEST_F(PageSessionOnSite, HidesCookieBannersOnlyWhereTheyAre) {
  CORVELIN_REQUIRE_BROWSER();
  off_main([&] {
    auto session = PageSession::open(site.url("/banners"), 800, 450, site.policy(), short_times());
    if (!opened(session)) return 0;
    EXPECT_TRUE(session->settle(10s));
    auto hidden = session->hide_banners();
    // The -1 stands for a failed call, which would otherwise look like a count.
    EXPECT_EQ(hidden.value_or(-1), 3) << (hidden ? "" : hidden.error())
                                      << "the named one, the fixed footer with a button and the link-button one";
    // The script's true or false is read as 1 or 0. A failed call and a missing number both become
    // an empty optional, which equals neither, so such a check fails.
    auto shown = [&](const char* id) {
      return session->view()
          .evaluate_number("shown",
                           fmt::format("getComputedStyle(document.getElementById('{}')).display !== 'none'", id))
          .value_or(std::nullopt);
    };
    EXPECT_EQ(shown("cookie-banner"), 0.0);
    EXPECT_EQ(shown("foot"), 0.0);
    EXPECT_EQ(shown("nobutton"), 1.0);
    EXPECT_EQ(shown("after"), 1.0);
    EXPECT_EQ(session->hide_banners().value_or(-1), 0) << "marked banners are not counted again";
    // The outer test says the search ran, the inner one that it found nothing; a failed search
    // must not pass as an absent quote.
    auto inside = session->find("the hidden words here");
    EXPECT_TRUE(inside && !*inside) << "text in a hidden banner is never found";
    auto outside = session->find("static paragraph");
    EXPECT_TRUE(outside && *outside);
    return 0;
  });
}

TEST_F(PageSessionOnSite, ReadsHeadingsInPageOrder) {
  CORVELIN_REQUIRE_BROWSER();
  off_main([&] {
    auto session = PageSession::open(site.url("/headings"), 800, 450, site.policy(), short_times());
    if (!opened(session)) return 0;
    EXPECT_TRUE(session->settle(10s));
    auto headings = session->headings();
    EXPECT_TRUE(headings) << headings.error();
    // Three, not four: the h4 with display none is left out.
    if (headings && headings->size() == 3) {
      EXPECT_EQ((*headings)[0].text, "First");
      EXPECT_EQ((*headings)[0].y, 100);
      // The run of spaces and the line break inside the heading each become one space.
      EXPECT_EQ((*headings)[1].text, "Second heading here");
      // The 300 letters are cut to 160.
      EXPECT_EQ((*headings)[2].text, std::string(160, 'x'));
    } else {
      ADD_FAILURE() << "three headings expected";
    }
    auto none = PageSession::open(site.url("/plain"), 800, 450, site.policy(), short_times());
    if (!opened(none)) return 0;
    EXPECT_TRUE(none->settle(10s));
    // The fallback holds one heading, so a failed read isn't empty and fails the check.
    EXPECT_TRUE(none->headings().value_or(std::vector<page_capture::Heading>{{"x", 0}}).empty());
    return 0;
  });
}

TEST_F(PageSessionOnSite, FindsQuotesAcrossNodesAndMeasuresThem) {
  CORVELIN_REQUIRE_BROWSER();
  off_main([&] {
    auto session = PageSession::open(site.url("/quotes"), 800, 450, site.policy(), short_times());
    if (!opened(session)) return 0;
    EXPECT_TRUE(session->settle(10s));
    auto split = session->find("quick brown fox jumps");
    EXPECT_TRUE(split && *split);
    if (split && *split) {
      // The quote starts in the text before the bold element and ends in the text after it, so the
      // match has to span separate text nodes.
      EXPECT_NE((*split)->match.start_node, (*split)->match.end_node);
      EXPECT_EQ((*split)->match.count, 1u);
      EXPECT_EQ((*split)->boxes.size(), 1u);
      if (!(*split)->boxes.empty()) {
        EXPECT_GT((*split)->boxes[0].width, 100);
        EXPECT_GT((*split)->boxes[0].y, 0);
      }
    }
    auto twice = session->find("twice said");
    // Two places in "Twice said is twice said." and one in the next paragraph make 3, which also
    // shows that case is ignored.
    EXPECT_TRUE(twice && *twice && (*twice)->match.count == 3u) << "overlapping places count as the rules say";
    for (const char* absent : {"collapsed words live here", "words only in a script", "not on the page"}) {
      auto found = session->find(absent);
      EXPECT_TRUE(found && !*found) << absent;
    }
    // Scrolling stops at the page's ends.
    EXPECT_EQ(session->scroll_to(-50).value_or(-1), 0);
    // Far past the end, so the result is the furthest the page can scroll.
    auto far = session->scroll_to(1e9);
    auto state = session->state();
    EXPECT_TRUE(far && state);
    if (far && state) {
      EXPECT_GT(*far, 3000);
      // The furthest position is the page's height less the 450 px view.
      EXPECT_EQ(*far, state->height - 450);
    }
    return 0;
  });
}

TEST_F(PageSessionOnSite, CountsVisiblePasswordFields) {
  CORVELIN_REQUIRE_BROWSER();
  off_main([&] {
    auto session = PageSession::open(site.url("/login"), 800, 450, site.policy(), short_times());
    if (!opened(session)) return 0;
    EXPECT_TRUE(session->settle(10s));
    auto signs = session->login_signs("http://asked/");
    EXPECT_TRUE(signs) << signs.error();
    if (signs) {
      // The address asked for is passed through as given, apart from href, which is where the page
      // really is.
      EXPECT_EQ(signs->url, "http://asked/");
      EXPECT_EQ(signs->href, site.url("/login"));
      EXPECT_EQ(signs->title, "Sign in");
      // The field with hidden visibility isn't counted.
      EXPECT_EQ(signs->passwords, 1);
      EXPECT_TRUE(page_capture::login_wall(*signs));
    }
    return 0;
  });
}

}  // namespace
}  // namespace corvelin::web
