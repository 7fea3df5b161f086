// Agents send edit batches as bytes: every element of "commands" is checked against the schema and decoded,
// giving its commands or one "badRequest" whose message starts with the element's path, the same answer every
// time, and the commands read name a batch without fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/schema/command_json.h"
#include "api/schema/command_text.h"
#include "core/json/json_value.h"
#include "core/json/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto json = parse_bytes(bytes);
  if (!json) return 0;
  auto value = JSONValue::from_json(*json);
  if (!value || !value->is_object()) return 0;
  const JSONValue* commands = value->as_object()->find("commands");
  if (commands == nullptr || !commands->is_array()) return 0;

  std::vector<EditCommand> batch;
  const JSONArray& elements = *commands->as_array();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::string path = fmt::format("commands[{}]", i);
    auto decoded = command_json::decode_all(elements[i], path);
    auto again = command_json::decode_all(elements[i], path);
    if (decoded.has_value() != again.has_value()) std::abort();
    if (!decoded) {
      if (decoded.error() != again.error()) std::abort();
      if (decoded.error().code != "badRequest" || !decoded.error().message.starts_with(path)) std::abort();
      continue;
    }
    if (*decoded != *again || decoded->empty()) std::abort();
    batch.insert(batch.end(), decoded->begin(), decoded->end());
  }
  if (command_text::label(batch).empty()) std::abort();
  return 0;
}
