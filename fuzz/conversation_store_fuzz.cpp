// Any bytes read as a stored agent chat without a crash, and what a chat read back writes reads back again, to
// the same document: nothing read from the store can still wait or run, so a second round changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/agent_model/conversation.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  using corvelin::app::agent::Conversation;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto document = parse_bytes(bytes);
  if (!document) return 0;

  (void)Conversation::agent_in_store(*document);
  const auto read = Conversation::from_store(*document, "Claude");
  if (!read) return 0;
  const Json written = read->to_json();
  if (!Conversation::from_store(written, "Claude")) std::abort();
  const auto text = parse(to_pretty(written));
  if (!text) std::abort();
  const auto again = Conversation::from_store(*text, "Claude");
  if (!again) std::abort();
  if (to_compact(again->to_json()) != to_compact(written)) std::abort();
  if (Conversation::agent_in_store(written) != "Claude") std::abort();
  return 0;
}
