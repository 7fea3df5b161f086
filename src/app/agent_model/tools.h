#pragma once
// The words the chat shows for a coding agent's tool calls: a row's "doing" and "done" words, and the title
// and body of the card that asks the person before a call runs. The table behind them names every tool of
// the product's MCP server once, with its permission tier; the agents' own tools ("Bash", "Read"...) have
// words of their own. Everything here is a pure function of its arguments.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/mcp_tool_name.h"
#include "core/json/json_value.h"

namespace corvelin::app::agent::tools {

// One row of the tool words table. The tier says how the permission rules treat a call: 0 spends the person's
// money (always asked, never allowed for a whole chat); 1 to 3 are asked unless allowed for the chat; 5 runs
// without asking; 6 is asked in the ask mode and allowed in the auto mode. (4 is the agents' own tools' tier.)
struct ToolWords {
  std::string_view doing;  // "Reading the timeline"
  std::string_view done;   // "Read the timeline"
  MCPToolName tool;
  std::uint8_t tier;
};

inline constexpr std::size_t kToolCount = 90;

// The table, one row per MCP tool in its own fixed order (not `MCPToolName`'s): the allowed list and the
// Codex thread settings list tools in it.
const std::array<ToolWords, kToolCount>& table();

// The row of a product MCP tool named as the agents name it ("mcp__nimbrello__timeline", or with the older
// server name "corvelin"); none for any other name.
const ToolWords* engine_tool(std::string_view name);

// "mcp__nimbrello__{tool}" for every row of tier 5, in table order: the tools Claude Code runs without asking.
std::vector<std::string> allowed();

// The calls the chat shows no row and no words for (AskUserQuestion comes as a question card instead).
bool is_hidden(std::string_view name);

// The length of the input's "changes" array; 0 when there is none.
std::size_t changes_in(const JSONValue& input);

struct RowWords {
  std::string doing;
  std::string done;
  friend bool operator==(const RowWords&, const RowWords&) = default;
};
struct CardWords {
  std::string title;
  std::string body;
  friend bool operator==(const CardWords&, const CardWords&) = default;
};

// The words of a call's chat row.
RowWords row_words(std::string_view name, const JSONValue& input);
// The permission card of a call.
CardWords card_words(std::string_view name, const JSONValue& input);
// The spend card of an asset generation.
CardWords generate_card(const JSONValue& input);
// A generation's price read from a tool input's member (null when it has none): a number, or a text whose
// digits and points read as a decimal number ("$0.12", "USD 1.5").
std::optional<double> price_in(const JSONValue& value);

}  // namespace corvelin::app::agent::tools
