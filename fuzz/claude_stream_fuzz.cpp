// Any bytes Claude Code might print read as driver events without a crash, and what comes out holds: a line
// gives at most one event unless it is an assistant or user message, and every text the chat may show is
// well-formed UTF-8 once the reader thread has replaced bad bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "app/agent_model/claude_stream.h"
#include "core/json/utf8.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::agent;

void check_text(const std::string& text) {
  if (!utf8::is_valid(text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The raw bytes, as a careless caller would give them, and the text the reader thread gives.
  (void)claude_stream::parse_line(bytes);
  const std::string line = utf8::lossy(bytes);
  const auto events = claude_stream::parse_line(line);
  bool message = false;
  for (const DriverEvent& event : events) {
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, DriverEvent::ReplyText> || std::is_same_v<T, DriverEvent::ReplyDelta> ||
                        std::is_same_v<T, DriverEvent::Status> || std::is_same_v<T, DriverEvent::Ignored>) {
            check_text(value.text);
          } else if constexpr (std::is_same_v<T, DriverEvent::ToolUse>) {
            message = true;
            check_text(value.name);
          } else if constexpr (std::is_same_v<T, DriverEvent::ToolResult>) {
            message = true;
            check_text(value.content);
          } else if constexpr (std::is_same_v<T, TurnEnd>) {
            if (value.error) check_text(*value.error);
          }
        },
        event.value);
    if (std::holds_alternative<DriverEvent::ReplyText>(event.value)) message = true;
  }
  if (events.size() > 1 && !message) std::abort();
  return 0;
}
