#pragma once
// Codex's requests for the person's consent while a turn runs: before a command, before file changes, and (as
// an MCP elicitation) before a call of the product's own tools. The stream turns each into a `Prompt` and keeps
// it as a waiting question until the person answers, a stop cancels it, Codex says it is resolved or the turn
// ends. What the panel cannot show is declined at once, and methods it does not know get "method not found",
// so Codex never waits on the panel for nothing.

#include <string>
#include <string_view>

#include "core/json/json.h"

namespace corvelin::app::agent::codex_stream {

// The kind of a waiting request: an approval's reply carries a "decision", an elicitation's an "action".
enum class Question { Approval, Elicitation };

// The reply to Codex's request `id` (echoed unchanged) with the decision: "accept", "decline" or "cancel".
std::string answer_line(const Json& id, Question kind, std::string_view decision);

}  // namespace corvelin::app::agent::codex_stream
