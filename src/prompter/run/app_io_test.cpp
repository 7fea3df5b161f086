/*
 * Feeds bytes through a pipe to the real reader thread and compares what comes out of the channel
 * with the expected messages. Each case gets its own pipe and thread, and passed_on sees the
 * thread through to its end.
 */
#include "prompter/run/app_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/prompter/testing/fed_pipe.h"

namespace corvelin::prompter {
namespace {

// What the reader passes on for the bytes, the end marker as "<end>"; stops at the end marker or a closed
// channel.
std::vector<std::string> passed_on(const std::string& bytes) {
  FedPipe pipe(bytes);
  InboundReceiver inbound = read_from_app(pipe.read_end());
  std::vector<std::string> seen;
  for (;;) {
    auto received = inbound.receive_for(10);
    if (received.closed || !received.value) break;
    if (received.value->ended()) {
      seen.push_back("<end>");
      break;
    }
    // Encoding again gives one fixed spelling, so the spaces and carriage return around a message
    // do not show in the comparison.
    seen.push_back(received.value->message->encode());
  }
  pipe.finish();
  EXPECT_TRUE(inbound.receive_for(1).closed);  // the reader thread has gone
  return seen;
}

TEST(ReadFromApp, PassesOnWhatDecodesAndEndsWithTheInput) {
  // Spells a play message in every respect but its length of over 2 MiB, so if it were let
  // through, a play would show up before the reset.
  const std::string overlong = R"({"kind":"play","pad":")" + std::string(2 << 20, 'x') + "\"}";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> seen;
  } cases[] = {
      {"garbage, a wrong kind and an empty line between messages are skipped",
       "{\"kind\":\"play\"}\nnot json\n{\"kind\":\"Play\"}\n\n  {\"kind\":\"pause\"}  \r\n",
       {R"({"kind":"play"})", R"({"kind":"pause"})", "<end>"}},
      {"a line over the limit is dropped whole and reading goes on",
       overlong + "\n{\"kind\":\"reset\"}",
       {R"({"kind":"reset"})", "<end>"}},
      {"a line that is not UTF-8 ends the input there",
       "{\"kind\":\"play\"}\n\xc3(\n{\"kind\":\"pause\"}\n",
       {R"({"kind":"play"})", "<end>"}},
      {"no input at all", "", {"<end>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(passed_on(c.bytes), c.seen);
  }
}

}  // namespace
}  // namespace corvelin::prompter
