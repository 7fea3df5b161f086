/*
 * Checks header lookup and replacement through the request and response types, head parsing from
 * single lines and from a whole text, the progress and cancel state of a DownloadWatch, and the
 * make-up of unique suffixes. No test here performs a transfer.
 */
#include "media/io/net/http_head.h"

#include <gtest/gtest.h>

#include "media/io/net/download_watch.h"
#include "media/io/net/unique_suffix.h"
#include "media/io/net/url_session.h"

namespace corvelin::net {
namespace {

TEST(HttpHead, SettingAHeaderKeepsItsFirstSpellingAndPlace) {
  URLRequest request = URLRequest::make("https://h/");
  request.set_value("text/plain", "Content-Type");
  request.set_value("1", "Accept");
  // Differs from the first name only in case, so it must replace the value without adding a third
  // field or changing the order.
  request.set_value("application/json", "content-type");
  EXPECT_EQ(request.headers, (HeaderFields{{"Content-Type", "application/json"}, {"Accept", "1"}}));

  HTTPURLResponse response;
  response.headers = {{"Content-Length", "12"}};
  EXPECT_EQ(response.value_for_http_header_field("CONTENT-LENGTH"), "12");
  EXPECT_EQ(response.value_for_http_header_field("Content-Type"), std::nullopt);
}

TEST(HttpHead, KeepsTheLastAnswersTextFields) {
  HeadReader head;
  // The second status line must discard Location. The value that is not UTF-8, the line without a
  // colon and the nameless field are dropped too, which leaves three fields.
  for (std::string_view line :
       {"HTTP/1.1 302 Found\r\n", "Location: /next\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "Content-Type: text/plain\r\n",
        "X-Bad: \xFF\xFE\r\n", "Set-Cookie: a=1\r\n", "set-cookie: b=2\r\n", "X-Folded: one\r\n", "\t two\r\n",
        "no colon here\r\n", ": nameless\r\n", "\r\n"}) {
    head.feed(line);
  }
  EXPECT_EQ(head.fields(),
            (HeaderFields{{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1, b=2"}, {"X-Folded", "one two"}}));
}

TEST(HttpHead, ReadsAWholeHeadLineByLine) {
  HeadReader head;
  // Content-Length ends in a bare line feed and X-Last has no line ending, so both forms are
  // covered; X-Early belongs to the interim answer and must disappear.
  head.feed_lines(
      "HTTP/1.1 100 Continue\r\nX-Early: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\nX-Folded: one\r\n two\r\n"
      "X-Last: end");
  EXPECT_EQ(head.fields(), (HeaderFields{{"Content-Length", "5"}, {"X-Folded", "one two"}, {"X-Last", "end"}}));
}

TEST(DownloadWatch, ProgressKeepsTheLastKnownTotal) {
  DownloadWatch watch;
  EXPECT_EQ(watch.progress(), std::make_pair(std::uint64_t{0}, std::optional<std::uint64_t>()));
  watch.report(5, 100);
  // Leaves out the total, so the 100 reported before must remain.
  watch.report(10);
  EXPECT_EQ(watch.progress(), std::make_pair(std::uint64_t{10}, std::optional<std::uint64_t>(100)));
  EXPECT_FALSE(watch.is_cancelled());
  watch.cancel();
  EXPECT_TRUE(watch.is_cancelled());
  EXPECT_EQ(DownloadWatch::cancelled_error().text(), "The download was cancelled.");
}

TEST(UniqueSuffix, NeverRepeatsInAProcess) {
  std::string first = unique_suffix();
  std::string second = unique_suffix();
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.starts_with(std::to_string(::getpid()) + "-"));
  auto counter = [](const std::string& s) { return std::stoull(s.substr(s.rfind('-') + 1)); };
  // Exactly one more holds only while no other thread takes a suffix between the two calls.
  EXPECT_EQ(counter(second), counter(first) + 1);
}

}  // namespace
}  // namespace corvelin::net
