/*
 * Turns one line of JSON text into at most one line of answer. `handle` checks the envelope first
 * (JSON, object, id, "jsonrpc", method), then the params, and only then chooses by method name, so
 * later steps rely on what earlier ones checked. `answer` and `failure` build the two kinds of
 * line, and a tool's reply passes through `tool_result` on its way into `answer`. The only member
 * that changes after construction is the `initialized_` flag; the other methods are answered
 * whether or not it is set.
 */
#include "cli/mcp/mcp_server.h"

#include <fmt/format.h>

#include <utility>

#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::mcp {
namespace {

constexpr std::string_view kJsonRpc = "2.0";

std::string answer(const Json& id, Json result) {
  return to_compact(
      Json::from(ObjOut().put_json("id", id).put("jsonrpc", kJsonRpc).put_json("result", std::move(result))));
}

std::string failure(const Json& id, RpcError code, std::string message) {
  Json error = Json::from(ObjOut().put("code", static_cast<std::int64_t>(code)).put("message", message));
  return to_compact(
      Json::from(ObjOut().put_json("error", std::move(error)).put_json("id", id).put("jsonrpc", kJsonRpc)));
}

// The view points into the string held by `object`, so it must not outlive the parsed document. An
// absent key and a value of another type both give none.
std::optional<std::string_view> text_member(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  if (!value || !value->is_string()) return std::nullopt;
  return std::string_view(*value->as_string());
}

// A null id doesn't get this far: `handle` counts it as no id at all.
bool usable_id(const Json& id) { return id.is_string() || id.is_num(); }

// A tool's failure differs from its success only in `isError`: the text "No." with the error set
// becomes {"content":[{"text":"No.","type":"text"}],"isError":true}.
Json tool_result(const ToolReply& reply) {
  Array content;
  content.push_back(Json::from(ObjOut().put("text", reply.text).put("type", "text")));
  return Json::from(ObjOut().put_json("content", Json(std::move(content))).put("isError", reply.error));
}

}  // namespace

Server::Server(ToolSet& tools, std::string version, std::optional<std::string> instructions)
    : tools_(tools), version_(std::move(version)), instructions_(std::move(instructions)) {}

// The id is null because the line was never parsed, so the sender's id isn't known.
std::string Server::too_long(std::size_t limit) {
  return failure(nullptr, RpcError::parse, fmt::format("Parse error: a message is at most {} bytes long.", limit));
}

// Parses the line only to sort it; `handle` parses it again. A line that is no JSON or no object
// gives false, which leaves its error for `handle` to report. The id and "jsonrpc" aren't looked
// at here.
bool Server::is_tool_call(std::string_view line) {
  auto parsed = parse(line);
  if (!parsed || !parsed->is_object()) return false;
  return text_member(*parsed->as_object(), "method") == std::string_view("tools/call");
}

Json Server::initialize(const Object& params) {
  // Starts from the newest version and changes only on an exact match: "2024-11-05" is agreed as
  // asked, while "2031-01-01" leaves "2025-11-25" standing.
  std::string_view version = kProtocolVersions[0];
  if (auto asked = text_member(params, "protocolVersion")) {
    for (std::string_view known : kProtocolVersions)
      if (known == *asked) version = known;
  }
  // Atomic, since `handle` may run on several threads while another reads `initialized`.
  initialized_.store(true);
  Json capabilities = Json::from(ObjOut().put_json("tools", Json::from(ObjOut().put("listChanged", false))));
  Json info = Json::from(ObjOut().put("name", kServerName).put("version", version_));
  return Json::from(ObjOut()
                        .put_json("capabilities", std::move(capabilities))
                        .put_opt("instructions", instructions_)
                        .put("protocolVersion", version)
                        .put_json("serverInfo", std::move(info)));
}

std::optional<std::string> Server::handle(std::string_view line) {
  auto parsed = parse(line);
  if (!parsed) return failure(nullptr, RpcError::parse, fmt::format("Parse error: {}", parsed.error().to_string()));
  // A batch gets one error for the whole array, under a null id, and none of its messages is run.
  if (parsed->is_array())
    return failure(nullptr, RpcError::invalid_request, "Invalid request: send one message a line, not a batch.");
  const Object* message = parsed->as_object();
  if (!message) return failure(nullptr, RpcError::invalid_request, "Invalid request: a message is a JSON object.");

  const Json* id = message->find("id");
  // An id of null counts as absent, so such a message is handled as a notification.
  const bool request = id && !id->is_null();
  if (request && !usable_id(*id))
    return failure(nullptr, RpcError::invalid_request, "Invalid request: \"id\" must be a string or a number.");
  // Errors from here on carry the sender's id, or null when there was none.
  const Json reply_id = request ? *id : Json(nullptr);
  // A missing or non-string "jsonrpc" compares unequal too. This comes before the notification
  // check, so even a message without an id gets an error here.
  if (text_member(*message, "jsonrpc") != kJsonRpc) {
    return failure(reply_id, RpcError::invalid_request, "Invalid request: \"jsonrpc\" must be \"2.0\".");
  }
  const std::optional<std::string_view> method = text_member(*message, "method");
  if (!method) {
    // A client's answer to a request of ours: this server sends none, so there is nothing to match.
    if (message->find("result") || message->find("error")) return std::nullopt;
    return failure(reply_id, RpcError::invalid_request, "Invalid request: \"method\" must be a string.");
  }
  // Notifications (initialized, cancelled, progress...) need no answer, and one this server doesn't know
  // is let pass as the protocol asks.
  if (!request) return std::nullopt;

  const Json* params_value = message->find("params");
  // Stands in for absent or null params and arguments. It is static and const, so the references
  // below stay valid and threads can share it.
  static const Object empty;
  if (params_value && !params_value->is_null() && !params_value->is_object())
    return failure(reply_id, RpcError::invalid_params, fmt::format("Invalid params: {} takes an object.", *method));
  const Object& params = params_value && params_value->is_object() ? *params_value->as_object() : empty;

  if (*method == "initialize") {
    // A missing version is refused here, while an unknown one is passed on and settled by
    // `initialize`. The refusal leaves `initialized_` unset.
    const Json* asked = params.find("protocolVersion");
    if (!asked || !asked->is_string())
      return failure(reply_id, RpcError::invalid_params,
                     "Invalid params: initialize needs \"protocolVersion\", a string.");
    return answer(reply_id, initialize(params));
  }
  if (*method == "ping") return answer(reply_id, Json(Object()));
  if (*method == "tools/list") return answer(reply_id, Json::from(ObjOut().put_json("tools", Json(tools_.list()))));
  if (*method == "tools/call") {
    const std::optional<std::string_view> name = text_member(params, "name");
    if (!name)
      return failure(reply_id, RpcError::invalid_params, "Invalid params: tools/call needs \"name\", a string.");
    const Json* arguments = params.find("arguments");
    if (arguments && !arguments->is_null() && !arguments->is_object())
      return failure(reply_id, RpcError::invalid_params,
                     fmt::format("Invalid params: the arguments of {} must be an object.", *name));
    const Object& given = arguments && arguments->is_object() ? *arguments->as_object() : empty;
    // `name` and `given` point into `parsed`, which lives until this function returns and so
    // outlasts the call. No reply means the tool set doesn't know the name.
    std::optional<ToolReply> reply = tools_.call(*name, given);
    if (!reply) return failure(reply_id, RpcError::invalid_params, fmt::format("Unknown tool: {}", *name));
    return answer(reply_id, tool_result(*reply));
  }
  return failure(reply_id, RpcError::method_not_found, fmt::format("Method not found: {}", *method));
}

}  // namespace corvelin::mcp
