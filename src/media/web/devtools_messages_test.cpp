#include "media/web/devtools_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/writer.h"
#include "media/web/browser.h"

namespace corvelin::web {
namespace {

using namespace std::string_literals;

TEST(MessageSplitter, CutsAtEveryNulWhereverTheReadsEnd) {
  struct Case {
    std::vector<std::string> reads;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {{"{\"id\":1}\0"s}, {"{\"id\":1}"}},
      {{"{\"id\""s, ":1}\0{\"me"s, "thod\":\"x\"}\0"s}, {"{\"id\":1}", "{\"method\":\"x\"}"}},
      {{"a\0b\0\0"s}, {"a", "b", ""}},
      {{"no end yet"s}, {}},
  };
  for (const Case& c : cases) {
    MessageSplitter splitter;
    std::vector<std::string> got;
    for (const std::string& read : c.reads) ASSERT_TRUE(splitter.feed(read, got).has_value());
    EXPECT_EQ(got, c.messages) << c.reads.front();
  }
}

TEST(MessageSplitter, RefusesAMessageLongerThanTheLimitEvenAcrossReads) {
  MessageSplitter splitter(8);
  std::vector<std::string> got;
  ASSERT_TRUE(splitter.feed("12345678\0"s, got).has_value());  // exactly the limit
  ASSERT_TRUE(splitter.feed("12345", got).has_value());
  const auto over = splitter.feed("6789", got);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(got, std::vector<std::string>{"12345678"});
  EXPECT_EQ(MessageSplitter().feed(std::string(kLargestMessage + 1, 'x'), got).error(), "a message of over 64 MiB");
}

TEST(DevToolsMessage, ReadsRepliesFailuresAndEventsAndNothingElse) {
  auto reply = read_message(R"({"id":7,"result":{"a":1},"sessionId":"S"})");
  ASSERT_TRUE(reply && std::holds_alternative<Reply>(*reply));
  EXPECT_EQ(std::get<Reply>(*reply).id, 7);
  EXPECT_EQ(to_compact(*std::get<Reply>(*reply).outcome), R"({"a":1})");

  auto failed = read_message(R"({"id":8,"error":{"code":-32000,"message":"No target"}})");
  ASSERT_TRUE(failed && std::holds_alternative<Reply>(*failed));
  EXPECT_EQ(std::get<Reply>(*failed).outcome.error(), "No target");

  auto event = read_message(R"({"method":"Fetch.requestPaused","params":{"requestId":"r"},"sessionId":"S"})");
  ASSERT_TRUE(event && std::holds_alternative<Event>(*event));
  EXPECT_EQ(std::get<Event>(*event).method, "Fetch.requestPaused");
  EXPECT_EQ(std::get<Event>(*event).session, "S");

  for (const char* junk : {"", "[]", "{}", R"({"id":1.5})", R"({"id":"1"})", R"({"method":3})", "{\"id\":1", "nul"})
    EXPECT_FALSE(read_message(junk).has_value()) << junk;
}

TEST(DevToolsMessage, CommandsCarryTheirNumberAndPageSession) {
  EXPECT_EQ(command_text(3, "Page.navigate", Json(Object()), "S"),
            "{\"id\":3,\"method\":\"Page.navigate\",\"params\":{},\"sessionId\":\"S\"}\0"s);
  EXPECT_EQ(command_text(4, "Browser.getVersion", Json(nullptr), ""),
            "{\"id\":4,\"method\":\"Browser.getVersion\",\"params\":{}}\0"s);
}

TEST(ReplyMatcher, AnswersEachWaiterOnceAndFailsEveryoneWhenTheBrowserEnds) {
  ReplyMatcher matcher;
  std::vector<std::string> heard;
  auto note = [&heard](std::string name) {
    return [&heard, name](Result<Json, std::string> r) { heard.push_back(name + (r ? ":ok" : ":" + r.error())); };
  };
  matcher.wait_for(1, note("one"));
  matcher.wait_for(2, note("two"));
  EXPECT_TRUE(matcher.answer(Reply{1, Json(Object())}));
  EXPECT_FALSE(matcher.answer(Reply{1, Json(Object())}));   // answered already
  EXPECT_FALSE(matcher.answer(Reply{99, Json(Object())}));  // never asked
  matcher.fail_all("ended");
  matcher.wait_for(3, note("three"));  // after the end: failed at once
  EXPECT_EQ(heard, (std::vector<std::string>{"one:ok", "two:ended", "three:ended"}));
  EXPECT_EQ(matcher.waiting(), 0u);
}

TEST(PageAddresses, OnlyLocalSchemesGoOn) {
  for (const char* url : {"file:///x/index.html", "data:text/plain,x", "blob:file:///abc", "about:blank", "FILE:///x"})
    EXPECT_TRUE(allowed_address(url)) << url;
  for (const char* url : {"http://127.0.0.1/", "https://example.com/a", "ws://127.0.0.1/", "chrome://version",
                          "filesystem:x", "", "nocolon"})
    EXPECT_FALSE(allowed_address(url)) << url;
}

}  // namespace
}  // namespace corvelin::web
