// The application and the teleprompter helper read each other's lines: any bytes give a message or none.
// A message that decodes re-encodes to a line that decodes to the same message, and encoding that again
// gives the same line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/prompter/prompter_messages.h"

namespace {

template <class Message>
void check_round_trip(std::string_view line) {
  const auto message = Message::decode(line);
  if (!message) return;
  const std::string encoded = message->encode();
  const auto again = Message::decode(encoded);
  if (!again || !(*again == *message)) std::abort();
  if (again->encode() != encoded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  check_round_trip<corvelin::prompter::ToPrompter>(line);
  check_round_trip<corvelin::prompter::FromPrompter>(line);
  return 0;
}
