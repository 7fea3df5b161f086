// Any bytes from a browser's debugging pipe, cut into reads anywhere, give messages, replies and events, or a
// refused oversized message, never a crash: the splitter keeps every byte up to each NUL, and each reply
// reaches its one waiter at most once.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "media/web/devtools_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::web;
  if (size == 0) return 0;
  // The first byte chooses where the reads end; a small limit lets the refusal be reached.
  const std::size_t step = std::size_t{data[0]} % 17 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  MessageSplitter splitter(4096);
  std::vector<std::string> messages;
  std::size_t kept = 0;
  bool refused = false;
  for (std::size_t at = 0; at < bytes.size() && !refused; at += step) {
    const std::size_t before = messages.size();
    refused = !splitter.feed(bytes.substr(at, step), messages).has_value();
    for (std::size_t i = before; i < messages.size(); ++i) kept += messages[i].size() + 1;
  }
  if (kept > bytes.size()) std::abort();

  ReplyMatcher matcher;
  std::vector<int> answered(8, 0);
  for (std::int64_t id = 0; id < 8; ++id)
    matcher.wait_for(id, [&answered, id](const corvelin::Result<corvelin::Json, std::string>&) { ++answered[id]; });
  for (const std::string& text : messages) {
    auto incoming = read_message(text);
    if (!incoming) continue;
    if (auto* reply = std::get_if<Reply>(&*incoming)) (void)matcher.answer(std::move(*reply));
  }
  matcher.fail_all("ended");
  for (int count : answered)
    if (count != 1) std::abort();
  return 0;
}
