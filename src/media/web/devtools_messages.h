#pragma once
// The browser's debugging protocol as it crosses the pipe: JSON messages each ended by one NUL byte, our
// commands carrying a number the reply repeats, and events naming a method. The splitter cuts the byte
// stream into messages (refusing one that grows past the limit before its end); the reply matcher hands each
// reply to whoever waits for its number, once, and fails every waiter when the browser ends.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json.h"
#include "core/result.h"

namespace corvelin::web {

// No message of the browser's is taken beyond this size (a 1920 x 1080 screenshot is a few MiB).
inline constexpr std::size_t kLargestMessage = std::size_t{64} << 20;

class MessageSplitter {
 public:
  explicit MessageSplitter(std::size_t largest = kLargestMessage) : largest_(largest) {}
  // Appends bytes and moves every message they complete, without its NUL, to `messages`. Fails once the
  // message in progress is longer than the limit; the splitter is then of no further use.
  Result<void, std::string> feed(std::string_view bytes, std::vector<std::string>& messages);

 private:
  std::size_t largest_;
  std::string partial_;
};

// A command as written to the pipe, NUL included: {"id", "method", "params"} with "sessionId" when it goes to
// an attached page.
std::string command_text(std::int64_t id, std::string_view method, const Json& params, std::string_view session);

struct Reply {
  std::int64_t id = 0;
  Result<Json, std::string> outcome;  // the "result" object, or the "error" object's "message"
};
struct Event {
  std::string method;
  Json params;
  std::string session;  // empty for the browser's own events
};
using Incoming = std::variant<Reply, Event>;

// One message read: none for text that is not a JSON object with a whole-number "id" or a string "method".
std::optional<Incoming> read_message(std::string_view text);

using Answer = std::function<void(Result<Json, std::string>)>;

class ReplyMatcher {
 public:
  // Waits for the reply to `id`. Once the matcher has failed, the answer is given at once with that failure.
  void wait_for(std::int64_t id, Answer answer);
  // Hands the reply to its waiter; false when nobody waits for it (a late or made-up number).
  bool answer(Reply reply);
  // Gives every waiter, now and later, the failure.
  void fail_all(const std::string& text);
  std::size_t waiting() const;

 private:
  mutable std::mutex lock_;
  std::map<std::int64_t, Answer> waiting_;
  std::optional<std::string> failed_;
};

}  // namespace corvelin::web
