/*
 * Turns Codex's requests for consent into numbered questions, and the person's answers back into
 * reply lines. codex_request either goes through add_prompt, which keeps the question and emits a
 * Prompt, or writes a reply line on the spot. answer finds the question by the Prompt's number and
 * removes it, so a repeated answer yields nothing. running_, filled as items start, supplies a
 * command, changes or arguments that a request leaves out. A refusal's note steers the running
 * turn, or waits in notes_ for the next message when there is no turn.
 */
#include "app/agent_model/codex_approvals.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/agent_model/claude_stream.h"
#include "app/agent_model/codex_stream.h"
#include "app/agent_model/tool_server.h"
#include "app/shell/model/product_name.h"
#include "core/json/writer.h"
#include "core/log/log.h"

namespace corvelin::app::agent::codex_stream {

namespace {

constexpr std::string_view kNamedTool = "tool \"";

// The text present under the key and not empty.
std::optional<std::string> filled(const Object* object, std::string_view key) {
  auto found = object ? claude_stream::text(*object, key) : std::nullopt;
  if (found && found->empty()) return std::nullopt;
  return found;
}

// The tool an elicitation's message names in quotes: `... tool "timeline" ...`.
std::optional<std::string> quoted_tool(const Object& params) {
  const auto message = claude_stream::text(params, "message");
  if (!message) return std::nullopt;
  const std::size_t start = message->find(kNamedTool);
  if (start == std::string::npos) return std::nullopt;
  // For `tool "timeline"` the match is at 0 and 6 characters long, so the name runs from 6 up to
  // the closing quote at 14. Without a closing quote there is no name, and the elicitation is
  // declined.
  const std::size_t from = start + kNamedTool.size();
  const std::size_t end = message->find('"', from);
  if (end == std::string::npos) return std::nullopt;
  return message->substr(from, end - from);
}

}  // namespace

std::string answer_line(const Json& id, Question kind, std::string_view decision) {
  Object result;
  if (kind == Question::Approval) {
    result.set("decision", Json(decision));
  } else {
    result.set("action", Json(decision));
    // An accepted elicitation carries an empty object as its content; declining or cancelling
    // carries null.
    result.set("content", decision == "accept" ? Json(Object{}) : Json(nullptr));
    result.set("_meta", Json(nullptr));
  }
  Object reply;
  reply.set("id", id);
  reply.set("result", Json(std::move(result)));
  return to_compact(Json(std::move(reply)));
}

void CodexStream::add_prompt(const Json& id, Question kind, std::string tool, JSONValue input,
                             std::optional<std::string> item_id, Said& said) {
  const std::uint64_t n = next_question_++;
  // The id is kept as the Json Codex sent, number or string, because the reply must echo it. The
  // person's answer comes back under n instead.
  questions_[n] = {id, kind};
  said.events.push_back({Prompt{std::move(tool), std::move(item_id), std::move(input), n}});
}

void CodexStream::codex_request(const Json& id, std::string_view method, const Json& params, Said& said) {
  const Object* fields = params.as_object();
  if (method == "item/commandExecution/requestApproval") {
    const auto item_id = filled(fields, "itemId");
    auto command = filled(fields, "command");
    // A request may name only its item. The command then comes from the running item with that id,
    // which item_started stored under the same "command" key.
    if (!command && item_id) {
      const auto first = std::find_if(running_.begin(), running_.end(),
                                      [&](const Running& entry) { return entry.item_id == *item_id; });
      const JSONObject* input = first != running_.end() ? first->input.as_object() : nullptr;
      const JSONValue* known = input ? input->find("command") : nullptr;
      const std::string* text = known ? known->as_string() : nullptr;
      if (text && !text->empty()) command = *text;
    }
    JSONObject input;
    input.set("command", JSONValue(command.value_or("")));
    if (auto reason = filled(fields, "reason")) input.set("description", JSONValue(std::move(*reason)));
    return add_prompt(id, Question::Approval, "Bash", JSONValue(std::move(input)), item_id, said);
  }
  if (method == "item/fileChange/requestApproval") {
    const auto item_id = filled(fields, "itemId");
    const auto first = item_id ? std::find_if(running_.begin(), running_.end(),
                                              [&](const Running& entry) { return entry.item_id == *item_id; })
                               : running_.end();
    JSONValue input;
    if (first != running_.end()) {
      input = first->input;
    } else {
      JSONObject empty;
      empty.set("changes", JSONValue(JSONArray{}));
      input = JSONValue(std::move(empty));
    }
    return add_prompt(id, Question::Approval, "ApplyPatch", std::move(input), item_id, said);
  }
  if (method == "mcpServer/elicitation/request") {
    const auto tool = fields ? quoted_tool(*fields) : std::nullopt;
    const Object* meta = fields ? object_at(*fields, "_meta") : nullptr;
    if (tool && meta && claude_stream::text(*meta, "codex_approval_kind") == "mcp_tool_call") {
      const std::string server = claude_stream::text(*fields, "serverName").value_or(std::string(tool_server::kServer));
      std::string name = fmt::format("mcp__{}__{}", server, *tool);
      // The elicitation is matched by tool name, not by item id. Searching from the back takes the
      // newest call: with m1 and m2 both running, the prompt gets m2's arguments.
      const auto newest =
          std::find_if(running_.rbegin(), running_.rend(), [&](const Running& entry) { return entry.name == name; });
      if (newest != running_.rend())
        return add_prompt(id, Question::Elicitation, std::move(name), newest->input, newest->item_id, said);
      const Json* given = meta->find("tool_params");
      return add_prompt(id, Question::Elicitation, std::move(name), given ? value_of(*given) : JSONValue(),
                        std::nullopt, said);
    }
    // Nothing the panel can show: declined now rather than left waiting.
    said.lines.push_back(answer_line(id, Question::Elicitation, "decline"));
    return;
  }
  if (log::enabled(log::Level::info, kLogTarget))
    log::info(kLogTarget, fmt::format("Codex asked for {}, which the panel doesn't answer", method));
  // An error reply settles the request too; -32601 is JSON-RPC's code for an unknown method.
  Object error;
  error.set("code", Json(-32601));
  error.set("message", Json(fmt::format("{} doesn't answer {}.", kProductName, method)));
  Object reply;
  reply.set("id", id);
  reply.set("error", Json(std::move(error)));
  said.lines.push_back(to_compact(Json(std::move(reply))));
}

Said CodexStream::answer(std::uint64_t n, const PromptAnswer& answer) {
  Said said;
  const auto found = questions_.find(n);
  if (found == questions_.end()) return said;
  const auto [id, kind] = std::move(found->second);
  questions_.erase(found);
  std::optional<std::string> note;
  std::string_view decision = "accept";
  if (const auto* deny = std::get_if<PromptAnswer::Deny>(&answer.value)) {
    decision = "decline";
    // The stock refusal tells Codex nothing beyond "decline", so only the person's own words
    // become a note.
    if (deny->message != kPersonSaidNo) note = deny->message;
  }
  said.lines.push_back(answer_line(id, kind, decision));
  if (!note) return said;
  // Only a running turn can be steered. start_turn later puts a waiting note in parentheses before
  // the message.
  if (!turn_) {
    notes_.push_back(std::move(*note));
    return said;
  }
  Object params;
  params.set("threadId", Json(thread_.value_or("")));
  params.set("input", text_input(*note));
  params.set("expectedTurnId", Json(*turn_));
  // The note is kept with the request, so reply can put it back into notes_ if Codex refuses the
  // steer.
  said.lines.push_back(request("turn/steer", Json(std::move(params)), {Asked::Kind::Steer, std::move(*note)}));
  return said;
}

void CodexStream::resolved(const Json& params) {
  const Object* fields = params.as_object();
  const Json* request_id = fields ? fields->find("requestId") : nullptr;
  if (!request_id) return;
  // Ids are compared as Json values, so 7.0 settles the question asked with id 7. Nothing is sent
  // back, and a later answer to it finds no question.
  std::erase_if(questions_, [&](const auto& entry) { return entry.second.first == *request_id; });
}

}  // namespace corvelin::app::agent::codex_stream
