/*
 * Runs URLSession over real loopback connections against small servers whose handlers write each
 * answer by hand, so broken, slow or oversized answers can be produced on demand. The fixture
 * points TMPDIR at a folder of its own, which lets a test see where a download lands and whether a
 * failed one left anything behind. A test scripts a server, sends requests through a session with
 * a DownloadWatch, then checks the answer or error, the watch and often the folder. The fixture's
 * session and watch live for one test, so calls within a test can reuse a connection and overwrite
 * the same progress.
 */
#include "media/io/net/url_session.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "media/io/testing/scripted_http_server.h"

namespace corvelin::net {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every test downloads into a temporary folder of its own, so leftovers show.
class UrlSessionTest : public ::testing::Test {
 protected:
  // The folder's path is worked out while TMPDIR still has its old value, so it lies in the
  // machine's usual temporary folder. The process id keeps parallel test processes apart, and the
  // test name keeps tests within one process apart.
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("url-session-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder from an earlier run that never reached TearDown
    // may have the same name. Clearing it keeps old files out of leftovers().
    fs::remove_all(folder_);
    // The folder has to exist before TMPDIR names it, because temp_directory_path reports an error
    // for a path that is no directory.
    fs::create_directories(folder_);
    // The value is copied into a string because the pointer getenv returns may stop being valid
    // once setenv changes the variable.
    saved_tmpdir_ = std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    ::setenv("TMPDIR", folder_.c_str(), 1);
  }
  // Puts TMPDIR back as it was, removing it when it was not set before, since a variable set to
  // nothing is not the same as an absent one. Later tests in the same process build their own
  // folder from this value.
  void TearDown() override {
    if (saved_tmpdir_) {
      ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    fs::remove_all(folder_);
  }
  // Lists the direct entries of the folder, whatever made them. A file from write_file or a
  // finished download counts too, so a test that expects an empty list must first remove the
  // downloads that succeeded.
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder_)) files.push_back(entry.path());
    return files;
  }
  fs::path write_file(std::string_view name, std::string_view bytes) const {
    fs::path path = folder_ / name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Built before SetUp changes TMPDIR. The downloads still have to land in folder_, so the
  // temporary folder must be looked up per download and not when the session is made.
  URLSession session_ = URLSession::make({});
  DownloadWatch watch_;
  fs::path folder_;
  std::optional<std::string> saved_tmpdir_;
};

// Takes data and download results alike. A success gives a text of its own, so comparing against
// an expected error also fails, readably, when the call unexpectedly succeeded.
std::string failure(const auto& result) { return result ? std::string("(success)") : result.error().text(); }

TEST_F(UrlSessionTest, DataReturnsBodyHeadAndProgressWhateverTheStatus) {
  ScriptedHttpServer server([](const auto& request, auto& connection) {
    if (request.target == "/missing") {
      // The byte 0xFF can't occur in UTF-8. The header carrying it is expected to be absent from
      // the answer, while the status and body still come through.
      connection.reply(404, "gone", "X-Why: \xFF\r\n");
    } else {
      connection.reply(200, "hello", "Content-Type: text/plain\r\n");
    }
  });
  auto answer = session_.data(URLRequest::make(server.url("/hi")), watch_);
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(answer->body, "hello");
  EXPECT_EQ(answer->response.status_code, 200);
  EXPECT_EQ(answer->response.url, server.url("/hi"));
  EXPECT_EQ(answer->response.value_for_http_header_field("content-type"), "text/plain");
  // The second half of the progress is the expected total, here the 5 bytes of "hello".
  EXPECT_EQ(watch_.progress().second, std::optional<std::uint64_t>(5));

  auto missing = session_.data(URLRequest::make(server.url("/missing")), watch_);
  ASSERT_TRUE(missing) << failure(missing);
  EXPECT_EQ(missing->response.status_code, 404);
  EXPECT_EQ(missing->body, "gone");
  EXPECT_EQ(missing->response.value_for_http_header_field("X-Why"), std::nullopt);
}

TEST_F(UrlSessionTest, SendsMethodBodyAndHeadersWithTheRequestsOwnWinning) {
  ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(201, ""); });
  URLSessionConfiguration configuration;
  configuration.http_additional_headers = {{"X-Client", "corvelin"}, {"X-Both", "session"}};
  URLSession session = URLSession::make(configuration);
  URLRequest request = URLRequest::make(server.url("/items"));
  request.http_method = "PATCH";
  request.http_body = "{\"a\":1}";
  // Differs from the session's X-Both only in case, so the two must be matched ignoring case for
  // the request's value to win.
  request.set_value("request", "x-both");
  // A line break inside a value would start a new header line on the wire. The pair is dropped
  // whole: the server must see neither Injected nor a shortened X-Line.
  request.set_value("evil\r\nInjected: 1", "X-Line");
  auto answer = session.data(request, watch_);
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(answer->body, "");
  // Asserted, not just expected, because the next line indexes the first request.
  ASSERT_EQ(server.requests().size(), 1u);
  auto received = server.requests()[0];
  EXPECT_EQ(received.method, "PATCH");
  EXPECT_EQ(received.target, "/items");
  EXPECT_EQ(received.body, "{\"a\":1}");
  EXPECT_EQ(header_value(received.headers, "X-Client"), "corvelin");
  EXPECT_EQ(header_value(received.headers, "X-Both"), "request");
  EXPECT_EQ(header_value(received.headers, "Injected"), std::nullopt);
  EXPECT_EQ(header_value(received.headers, "X-Line"), std::nullopt);
}

TEST_F(UrlSessionTest, FollowsRedirectsAndReportsWhereTheAnswerCameFrom) {
  ScriptedHttpServer server([](const auto& request, auto& connection) {
    if (request.target == "/old") {
      connection.reply(302, "", "Location: /new\r\nX-Hop: 1\r\n");
    } else if (request.target == "/loop") {
      connection.reply(302, "", "Location: /loop\r\n");
    } else {
      connection.reply(200, "moved", "X-Final: 1\r\n");
    }
  });
  auto answer = session_.data(URLRequest::make(server.url("/old")), watch_);
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(answer->body, "moved");
  EXPECT_EQ(answer->response.url, server.url("/new"));
  // Headers belong to the final answer alone; those of a hop on the way must not be mixed in.
  EXPECT_EQ(answer->response.value_for_http_header_field("X-Hop"), std::nullopt);
  EXPECT_EQ(answer->response.value_for_http_header_field("X-Final"), "1");

  // This target redirects to itself, so only a cap on the number of redirects can end the
  // transfer. The error text has to mention 16.
  auto loop = session_.data(URLRequest::make(server.url("/loop")), watch_);
  ASSERT_FALSE(loop);
  EXPECT_NE(loop.error().text().find("16"), std::string::npos) << loop.error().text();
}

// The watch names where the transfer is, so a failure after a redirect can name the place that failed.
TEST_F(UrlSessionTest, TheWatchNamesTheAddressARedirectLeadsTo) {
  // Port 1 on the loopback address normally has no listener, so the connection is refused at once
  // without leaving the machine. Declared before the server because the handler holds a reference
  // to it.
  const std::string nowhere = "http://127.0.0.1:1/gone";
  ScriptedHttpServer server([&](const auto& request, auto& connection) {
    if (request.target == "/away") {
      connection.reply(302, "", "Location: " + nowhere + "\r\n");
    } else if (request.target == "/here") {
      connection.reply(200, "here");
    } else {
      connection.reply(302, "", "Location: /here\r\n");
    }
  });
  DownloadWatch moved;
  auto answer = session_.data(URLRequest::make(server.url("/old")), moved);
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(moved.address(), server.url("/here"));
  // A watch of its own, so the address checked below can't be one left by the earlier transfer.
  DownloadWatch unreachable;
  ASSERT_FALSE(session_.download(URLRequest::make(server.url("/away")), unreachable));
  EXPECT_EQ(unreachable.address(), nowhere);
}

TEST_F(UrlSessionTest, RefusesWhatIsNotAnHttpAddressBeforeReadingAnything) {
  struct Case {
    std::string url, text;
  } cases[] = {
      {"file:///etc/passwd", "file:///etc/passwd didn't answer over HTTP"},
      {"ftp://127.0.0.1/x", "ftp://127.0.0.1/x didn't answer over HTTP"},
      {"not a url", "Not a URL: not a url"},
      {"", "Not a URL: "},
  };
  // Text that parses as an address with another scheme and text that doesn't parse get different
  // sentences. Both calls must give the same error, and the download must fail without creating
  // its file.
  for (const auto& c : cases) {
    auto answer = session_.data(URLRequest::make(c.url), watch_);
    ASSERT_FALSE(answer) << c.url;
    EXPECT_EQ(answer.error(), MediaError::failed(c.text));
    auto download = session_.download(URLRequest::make(c.url), watch_);
    ASSERT_FALSE(download) << c.url;
    EXPECT_EQ(download.error(), MediaError::failed(c.text));
  }
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(UrlSessionTest, DownloadsIntoAPrivateFileTheCallerOwns) {
  ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(200, std::string(10000, 'z')); });
  // The limit equals the body's length exactly: 10000 bytes under a limit of 10000 must pass, so
  // the limit is inclusive.
  auto answer = session_.download(URLRequest::make(server.url("/model.bin")), watch_, 10000);
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(answer->file.parent_path(), folder_);
  EXPECT_TRUE(answer->file.filename().string().starts_with("sv-engine-rvm-"));
  EXPECT_EQ(fs::file_size(answer->file), 10000u);
  struct stat facts {};
  ASSERT_EQ(::stat(answer->file.c_str(), &facts), 0);
  // The mask drops the file type bits that st_mode also holds and leaves the permissions.
  EXPECT_EQ(facts.st_mode & 0777, 0600);
  EXPECT_EQ(watch_.progress(), std::make_pair(std::uint64_t{10000}, std::optional<std::uint64_t>(10000)));
}

TEST_F(UrlSessionTest, FailedDownloadsLeaveNoFile) {
  ScriptedHttpServer server([](const auto& request, auto& connection) {
    if (request.target == "/short") {
      // Announces 100 bytes, sends 10 and closes, so the transfer ends 90 bytes short.
      connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
      connection.close();
    } else if (request.target == "/chunked") {
      // Two chunks of 5 bytes make 10, one over the limit of 9. No length is announced, so the
      // excess can be noticed only by counting what arrives.
      connection.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n5\r\n67890\r\n0\r\n\r\n");
    } else if (request.target == "/garbage") {
      connection.send("hello there\r\n\r\n");
      connection.close();
    } else {
      connection.reply(200, std::string(100, 'z'));
    }
  });
  struct Case {
    std::string target;
    std::optional<std::uint64_t> limit;
    std::optional<std::string> text;  // absent: libcurl's own sentence
  } cases[] = {
      {"/big", 99, "The download is larger than expected."},     // the length is announced
      {"/chunked", 9, "The download is larger than expected."},  // it only shows as the body arrives
      {"/short", std::nullopt, std::nullopt},
      {"/garbage", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto answer = session_.download(URLRequest::make(server.url(c.target)), watch_, c.limit);
    ASSERT_FALSE(answer) << c.target;
    if (c.text) {
      EXPECT_EQ(answer.error(), MediaError::failed(*c.text)) << c.target;
    }
    EXPECT_FALSE(answer.error().text().empty());
    // Checked inside the loop so that a file left behind is blamed on the case that left it.
    EXPECT_TRUE(leftovers().empty()) << c.target;
  }
}

// A byte limit holds a successful answer only: another answer comes back with its status and the part of its
// body the limit holds, whatever length it announces, and a redirect's own body is never held to it.
TEST_F(UrlSessionTest, ALimitHoldsOnlyASuccessfulAnswer) {
  ScriptedHttpServer server([](const auto& request, auto& connection) {
    if (request.target == "/missing") {
      connection.reply(404, std::string(500, 'n'));
    } else if (request.target == "/moved") {
      // The redirect's own 500 bytes exceed the limit of 99, yet the transfer must go on to /small
      // and return its 50.
      connection.reply(301, std::string(500, 'm'), "Location: /small\r\n");
    } else {
      connection.reply(200, std::string(request.target == "/small" ? 50 : 100, 'z'));
    }
  });
  struct Case {
    std::string target;
    std::optional<std::int64_t> status;  // absent: refused as too large
    std::size_t body = 0;
  } cases[] = {
      {"/missing", 404, 99},
      {"/moved", 200, 50},
      {"/big", std::nullopt},
  };
  for (const Case& c : cases) {
    auto data = session_.data(URLRequest::make(server.url(c.target)), watch_, 99);
    auto download = session_.download(URLRequest::make(server.url(c.target)), watch_, 99);
    if (!c.status) {
      EXPECT_EQ(failure(data), kTooLarge) << c.target;
      EXPECT_EQ(failure(download), kTooLarge) << c.target;
      continue;
    }
    ASSERT_TRUE(data) << c.target << ": " << failure(data);
    EXPECT_EQ(data->response.status_code, *c.status) << c.target;
    EXPECT_EQ(data->body.size(), c.body) << c.target;
    ASSERT_TRUE(download) << c.target << ": " << failure(download);
    EXPECT_EQ(download->response.status_code, *c.status) << c.target;
    EXPECT_EQ(fs::file_size(download->file), c.body) << c.target;
    // Successful downloads belong to the caller. Removing them here means the check after the loop
    // can find only files left by the refused /big.
    fs::remove(download->file);
  }
  EXPECT_TRUE(leftovers().empty());
}

// A failed answer's body is read for a short while only: a server that trickles an error page a byte a second,
// or announces one and sends nothing, or sends a large one, gives back its status within seconds.
TEST_F(UrlSessionTest, AFailedAnswerIsReadBrieflyWhateverItsBodyDoes) {
  // Shared with the handler, which may still be running while the test body goes on, hence atomic.
  // Declared before the server so that it outlives it.
  std::atomic<bool> done{false};
  ScriptedHttpServer server([&done](const auto& request, auto& connection) {
    if (request.target == "/large") {
      connection.reply(500, std::string(1 << 20, 'l'));
      return;
    }
    const bool redirect = request.target == "/unfollowed";
    connection.send(redirect ? "HTTP/1.1 302 X\r\nLocation: /elsewhere\r\nContent-Length: 1000\r\n\r\n"
                             : "HTTP/1.1 404 X\r\nContent-Length: 1000\r\n\r\n");
    const bool silent = request.target == "/silent";
    // One byte a second (or nothing), for up to half a minute or until the test is over.
    for (int i = 0; i < 30 && !done && (silent || connection.send("t")); ++i) connection.pause(1s);
    connection.close();
  });
  struct Case {
    std::string target;
    std::int64_t status;
    bool follow = true;
    // A trickled byte goes out at about 0, 1 and 2 s, so at most 3 fit into the 2 s for which a
    // failed answer's body is read.
    std::size_t most_body = 3;
  } cases[] = {
      {"/trickle", 404},
      {"/silent", 404, true, 0},
      {"/unfollowed", 302, false},
      {"/large", 500, true, 64 * 1024},
  };
  for (const Case& c : cases) {
    URLRequest request = URLRequest::make(server.url(c.target));
    request.follow_redirects = c.follow;
    const auto start = std::chrono::steady_clock::now();
    auto data = session_.data(request, watch_);
    auto download = session_.download(request, watch_);
    // Covers both transfers: about 2 s of reading each makes 4 s, well under 8, while waiting for
    // the handler would take half a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s) << c.target;
    ASSERT_TRUE(data) << c.target << ": " << failure(data);
    EXPECT_EQ(data->response.status_code, c.status) << c.target;
    EXPECT_LE(data->body.size(), c.most_body) << c.target;
    ASSERT_TRUE(download) << c.target << ": " << failure(download);
    EXPECT_EQ(download->response.status_code, c.status) << c.target;
    EXPECT_LE(fs::file_size(download->file), c.most_body) << c.target;
    fs::remove(download->file);
  }
  // Handlers that are still pausing leave their loop at the next look at the flag.
  done = true;
  EXPECT_TRUE(leftovers().empty());
}

// On a kept-alive connection what comes where the next answer should start, and is none, is what the server
// sent past the end it announced for the last one; the same bytes on a new connection are only an answer that
// isn't HTTP.
TEST_F(UrlSessionTest, BytesPastTheLastAnswerOnAReusedConnectionAreSaidToBeMoreThanAnnounced) {
  ScriptedHttpServer server([](const auto& request, auto& connection) {
    if (request.target == "/first") {
      connection.reply(200, "first");
    } else {
      connection.send(std::string(300'000, 'e'));
    }
  });
  // Leaves a finished connection to this server in the session, which the next request to the same
  // address can reuse. The case depends on both calls using the same session and server.
  ASSERT_TRUE(session_.download(URLRequest::make(server.url("/first")), watch_, 99));
  EXPECT_EQ(failure(session_.download(URLRequest::make(server.url("/next")), watch_, 99)), kMoreThanAnnounced);

  // A second server has another port, so no kept connection fits and the same bytes arrive on a
  // new one.
  ScriptedHttpServer fresh([](const auto&, auto& connection) { connection.send(std::string(300'000, 'e')); });
  const std::string said = failure(session_.download(URLRequest::make(fresh.url("/next")), watch_, 99));
  EXPECT_NE(said, kMoreThanAnnounced);
  // Without this check, taking the bytes for a proper answer would pass the comparison above.
  EXPECT_NE(said, "(success)");
}

TEST_F(UrlSessionTest, ACancelledWatchStopsTheTransferAndRemovesTheFile) {
  ScriptedHttpServer server([](const auto&, auto& connection) {
    // Only 1000 of the announced 1000000 bytes arrive before the pause, which holds the transfer
    // open long enough to be cancelled midway.
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(1000, 'a'));
    connection.pause(3s);
    connection.close();
  });
  // Cancelled before the first look at the flag.
  DownloadWatch early;
  early.cancel();
  auto before = session_.download(URLRequest::make(server.url("/a")), early);
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error(), DownloadWatch::cancelled_error());
  EXPECT_TRUE(leftovers().empty());

  // Cancelled while the body trickles in, from another thread that watches the progress.
  std::thread canceller([this] {
    while (watch_.progress().first == 0) std::this_thread::sleep_for(5ms);
    // Reached only once the first body bytes have been counted. The earlier case uses a watch of
    // its own, so this one still starts at zero and the loop can't end too soon.
    watch_.cancel();
  });
  auto during = session_.download(URLRequest::make(server.url("/b")), watch_);
  // Joined before the assertions, because a failed ASSERT returns from the test and destroying a
  // thread that is still joinable ends the process.
  canceller.join();
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error(), DownloadWatch::cancelled_error());
  // Cancelling doesn't reset the counts: the watch still shows the 1000 bytes received and the
  // announced total.
  EXPECT_EQ(watch_.progress(), std::make_pair(std::uint64_t{1000}, std::optional<std::uint64_t>(1000000)));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(UrlSessionTest, BothTimeOutsEndAStalledTransfer) {
  ScriptedHttpServer server([](const auto& request, auto& connection) {
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
    if (request.target == "/stall") {
      connection.pause(2500ms);
    } else {
      // Sends a byte every 100 ms for up to 2.5 s, so the gaps stay far below the default 60 s
      // without data and only the limit on the whole transfer can stop it.
      for (int i = 0; i < 25 && connection.send("x"); ++i) connection.pause(100ms);
    }
    connection.close();
  });
  URLRequest stalled = URLRequest::make(server.url("/stall"));
  stalled.timeout_interval = 0.2;  // no data for longer than this (at least a second, libcurl's unit)
  auto quiet = session_.data(stalled, watch_);
  ASSERT_FALSE(quiet);

  URLSessionConfiguration configuration;
  configuration.timeout_interval_for_resource = 0.5;
  URLSession hurried = URLSession::make(configuration);
  auto start = std::chrono::steady_clock::now();
  auto trickle = hurried.data(URLRequest::make(server.url("/trickle")), watch_);
  ASSERT_FALSE(trickle);
  // The handler would take about 2.5 s and then close early, which is a failure too. Ending within
  // 2 s shows that the 0.5 s limit did it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(UrlSessionTest, UploadsExactlyTheRangeStreamedFromDisk) {
  ScriptedHttpServer server([](const auto& request, auto& connection) { connection.reply(200, request.method); });
  fs::path file = write_file("source.bin", "0123456789");
  struct Case {
    std::uint64_t offset, length;
    std::string method;
    std::optional<std::string> body;  // absent: refused before any request
  } cases[] = {
      {2, 8, "PUT", "23456789"},  // up to the exact end
      {0, 10, "POST", "0123456789"},
      {4, 0, "PUT", ""},  // an empty body with a length of 0
      {2, 9, "PUT", std::nullopt},
      {11, 0, "PUT", std::nullopt},
      {1, UINT64_MAX, "PUT", std::nullopt},  // offset plus length overflows
  };
  // Index of the next request the server should have received. It advances for accepted ranges
  // only, so the comparison after the loop proves that refused ones never reached the server.
  std::size_t sent = 0;
  for (const auto& c : cases) {
    URLRequest request = URLRequest::make(server.url("/up"));
    request.http_method = c.method;
    request.http_body = "ignored";
    // A wrong length set by the caller, in other spelling, must give way to the range's own, as
    // must the body set above.
    request.set_value("999", "content-length");
    auto answer = session_.upload(request, {file, c.offset, c.length}, watch_);
    if (!c.body) {
      ASSERT_FALSE(answer);
      // The source holds 10 bytes: 2 plus 9 ends at 11, and offset 11 is past the end even for 0
      // bytes. For 1 plus UINT64_MAX the sum wraps to 0, so a plain comparison of the sum with the
      // size would let it through.
      EXPECT_EQ(answer.error(), MediaError::failed(fmt::format("{}: {} bytes from {} run past its end (10 bytes)",
                                                               file.string(), c.length, c.offset)));
      continue;
    }
    ASSERT_TRUE(answer) << failure(answer);
    EXPECT_EQ(answer->body, c.method);
    auto received = server.requests().at(sent++);
    EXPECT_EQ(received.method, c.method);
    EXPECT_EQ(received.body, *c.body);
    EXPECT_EQ(header_value(received.headers, "Content-Length"), std::to_string(c.length));
    // libcurl can add an Expect header to some uploads by itself; none may reach the server.
    EXPECT_EQ(header_value(received.headers, "Expect"), std::nullopt);
    EXPECT_EQ(watch_.progress().first, c.length);
  }
  EXPECT_EQ(server.requests().size(), sent);

  // A range of no bytes still needs its file: the error names the path and gives the system's
  // reason.
  auto missing = session_.upload(URLRequest::make(server.url("/up")), {folder_ / "missing", 0, 0}, watch_);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), (folder_ / "missing").string() + ": No such file or directory");
}

}  // namespace
}  // namespace corvelin::net
