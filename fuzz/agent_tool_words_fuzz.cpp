// Any tool name and any input an agent sends give words, a card and a permission decision, never a crash, and
// the rules hold whatever the bytes: a call that charges is always asked, a tier stays within 0 to 6, a key
// the person allowed for the chat lets a call through unless it charges or is a question, and any body of the
// prompt route reads as a request whose answer is a reply object.
//
// The input is the tool's name, a line feed, then the JSON text of its input (null when it is no JSON).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "app/agent_model/permissions.h"
#include "app/agent_model/prompts.h"
#include "app/agent_model/tools.h"
#include "core/json/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  using namespace corvelin::app::agent;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.find('\n');
  const std::string_view name = bytes.substr(0, cut);
  JSONValue input;
  if (cut != std::string_view::npos)
    if (auto parsed = parse_bytes(bytes.substr(cut + 1)))
      if (auto value = JSONValue::from_json(*parsed)) input = std::move(*value);

  (void)tools::row_words(name, input);
  (void)tools::card_words(name, input);
  if (const tools::ToolWords* row = tools::engine_tool(name)) {
    if (permissions::chat_key(name) != raw(row->tool)) std::abort();
  }
  const bool charges = permissions::charges(name, input);
  const std::string key = permissions::chat_key(name);
  for (const std::optional<std::string_view> project :
       {std::optional<std::string_view>(), std::optional<std::string_view>("/nonexistent/corvelin-fuzz")}) {
    const std::uint8_t tier = permissions::tier(name, input, project);
    if (tier > 6 || (charges && tier != 0)) std::abort();
    for (const auto mode : {permissions::Mode::ask, permissions::Mode::automatic}) {
      const auto alone = permissions::decide(mode, {}, name, input, project);
      const auto allowed = permissions::decide(mode, {key}, name, input, project);
      if (charges && (alone != permissions::Decision::ask || allowed != permissions::Decision::ask)) std::abort();
      if (!charges && name != "AskUserQuestion" && allowed != permissions::Decision::allowed_for_chat) std::abort();
      if (mode == permissions::Mode::ask && alone != permissions::Decision::ask) std::abort();
    }
  }

  prompts::Request request = prompts::read_request(input);
  const JSONValue reply = prompts::answer_json({PromptAnswer::Allow{std::move(request.input)}});
  if (!reply.is_object()) std::abort();
  return 0;
}
