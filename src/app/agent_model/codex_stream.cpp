/*
 * Holds the client side of the talk with Codex's app server as text in, text out: calls return
 * lines to write and events to show, and the process is never touched here. open must come first;
 * its reply leads to config/read, then the thread request, then thread_started, which sends the
 * messages queued until then. request files each numbered request in asked_, where reply finds
 * what an answer belongs to. Notifications move turn_, running_ and last_error_ along until
 * turn_completed resets them. stop picks its action from turn_ and starting_.
 */
#include "app/agent_model/codex_stream.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "app/agent_model/claude_stream.h"
#include "app/agent_model/codex_thread.h"
#include "app/agent_model/tool_server.h"
#include "app/shell/model/product_name.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/log/log.h"

namespace corvelin::app::agent::codex_stream {

namespace {

using Event = DriverEvent;
using Kind = Asked::Kind;

constexpr std::string_view kDidNotStart = "It didn't start properly.";
constexpr std::string_view kToolsFailed = "required MCP servers failed to initialize: ";

// Notifications the panel does nothing with, which Codex is asked not to send at all.
constexpr std::string_view kOptedOut[] = {
    "hook/started",
    "hook/completed",
    "thread/tokenUsage/updated",
    "thread/status/changed",
    "rawResponseItem/completed",
    "rawResponse/completed",
    "turn/diff/updated",
    "turn/plan/updated",
    "item/reasoning/summaryTextDelta",
    "item/reasoning/summaryPartAdded",
    "item/reasoning/textDelta",
    "item/commandExecution/outputDelta",
    "item/fileChange/outputDelta",
    "item/mcpToolCall/progress",
};

// Notifications that are expected and need nothing.
constexpr std::string_view kQuiet[] = {"thread/started", "account/updated", "thread/goal/cleared",
                                       "remoteControl/status/changed", "mcpServer/startupStatus/updated"};

// Plain comparisons depend on no locale and accept negative chars, which std::isspace does not.
bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && ascii_space(line.front())) line.remove_prefix(1);
  while (!line.empty() && ascii_space(line.back())) line.remove_suffix(1);
  return line;
}

bool unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// An optionally signed decimal integer, held to the 64-bit range; none for anything else.
std::optional<std::int64_t> whole(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (negative) {
      // Negative values are built downward, because the minimum has no positive counterpart. The
      // test before the multiplication keeps the arithmetic from overflowing, which is undefined
      // for signed integers.
      value = value < (std::numeric_limits<std::int64_t>::min() + digit) / 10 ? std::numeric_limits<std::int64_t>::min()
                                                                              : value * 10 - digit;
    } else {
      // With 922337203685477580 so far, a 7 gives exactly the maximum, while for an 8 the bound is
      // 922337203685477579, so the value is held at the maximum. Further digits keep it there, but
      // a character that is no digit still gives none.
      value = value > (std::numeric_limits<std::int64_t>::max() - digit) / 10 ? std::numeric_limits<std::int64_t>::max()
                                                                              : value * 10 + digit;
    }
  }
  return value;
}

// The first word "n/m" of the message: the attempt and the most retries; 0 and 0 without one.
std::pair<std::int64_t, std::int64_t> attempts(std::string_view message) {
  std::size_t i = 0;
  while (i < message.size()) {
    // decode_next moves i past a whole code point. end stays in front of the space just read, so a
    // word never includes it; at the end of the text, end is moved up to i.
    std::size_t start = i, end = i;
    while (i < message.size()) {
      end = i;
      if (unicode_space(utf8::decode_next(message, i))) break;
      end = i;
    }
    const std::string_view word = message.substr(start, end - start);
    // "Reconnecting... 2/5" gives 2 and 5. A word like "and/or" or "2/5," fails in whole, and the
    // search goes on with the next word.
    if (const std::size_t slash = word.find('/'); slash != std::string_view::npos) {
      const auto attempt = whole(word.substr(0, slash));
      const auto most = whole(word.substr(slash + 1));
      if (attempt && most) return {*attempt, *most};
    }
  }
  return {0, 0};
}

// The detail's name: the string itself, or an object's first key.
std::optional<std::string_view> info_name(const Json* info) {
  // The view points into `info` and must not outlive it.
  if (!info) return std::nullopt;
  if (const auto* named = info->as_string()) return *named;
  if (const Object* object = info->as_object(); object && !object->empty()) return object->begin()->key;
  return std::nullopt;
}

std::string kind_word(const Json* info) {
  const auto name = info_name(info);
  if (!name) return "unknown";
  if (*name == "unauthorized") return "authentication_failed";
  if (*name == "serverOverloaded") return "overloaded";
  if (*name == "rateLimitExceeded" || *name == "usageLimitExceeded") return "rate_limit";
  if (*name == "internalServerError") return "server_error";
  return "unknown";
}

// "Bash" gets the command it runs, "ApplyPatch" the changes, an MCP call its arguments.
void start_tool(std::vector<Running>& running, std::string item_id, std::string name, JSONValue input,
                std::vector<Event>& events) {
  // Copied here first, since the event below takes the strings and the input by move.
  // codex_request later reads this entry for approvals that leave out their input.
  running.push_back({item_id, name, input});
  events.push_back({Event::ToolUse{std::move(item_id), std::move(name), std::move(input)}});
}

// The texts of an MCP result's "content" elements, one a line.
std::string content_text(const Json* value) {
  const Object* result = value ? value->as_object() : nullptr;
  const Json* content = result ? result->find("content") : nullptr;
  const Array* parts = content ? content->as_array() : nullptr;
  std::string text;
  if (!parts) return text;
  // A flag rather than a test for empty text: an empty first piece still counts as a line, so ""
  // and "b" give a line feed and then b.
  bool first = true;
  for (const Json& part : *parts) {
    const Object* element = part.as_object();
    const auto piece = element ? claude_stream::text(*element, "text") : std::nullopt;
    if (!piece) continue;
    if (!first) text += '\n';
    text += *piece;
    first = false;
  }
  return text;
}

}  // namespace

Json text_input(std::string_view text) {
  Object element;
  element.set("type", Json("text"));
  element.set("text", Json(text));
  element.set("text_elements", Json(Array{}));
  return Json(Array{Json(std::move(element))});
}

std::optional<std::int64_t> error_status(const Json* info) {
  // "unauthorized" settles the status by its name alone, before any status inside the detail is
  // looked at.
  if (info_name(info) == "unauthorized" && info) return 401;
  const Object* object = info ? info->as_object() : nullptr;
  if (!object) return std::nullopt;
  // The status sits one level down: {"x":{"httpStatusCode":503}} gives 503. Members that hold no
  // object or no numeric status are passed over.
  for (const Member& member : *object) {
    const Object* inner = member.value.as_object();
    if (!inner) continue;
    const Json* status = inner->find("httpStatusCode");
    if (status && status->is_num()) return claude_stream::number(*inner, "httpStatusCode");
  }
  return std::nullopt;
}

const Object* object_at(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  return value ? value->as_object() : nullptr;
}

JSONValue value_of(const Json& value) {
  auto converted = JSONValue::from_json(value);
  return converted ? std::move(*converted) : JSONValue();
}

CodexStream::CodexStream(ThreadSetup setup) : setup_(std::move(setup)) {}

std::string CodexStream::request(std::string_view method, Json params, Asked asked) {
  // Each number is used once. The entry is in asked_ before the line leaves, so a reply finds it
  // however soon it comes.
  const std::int64_t n = next_id_++;
  asked_[n] = std::move(asked);
  Object message;
  message.set("id", Json(n));
  message.set("method", Json(method));
  message.set("params", std::move(params));
  return to_compact(Json(std::move(message)));
}

std::vector<std::string> CodexStream::open() {
  Object client;
  client.set("name", Json(tool_server::kServer));
  client.set("title", Json(kProductName));
  client.set("version", Json("0.1.0"));
  Array opted_out;
  // One of these that arrives all the same ends as Ignored in notification, unless it is another
  // thread's, since kQuiet doesn't list it.
  for (std::string_view method : kOptedOut) opted_out.emplace_back(method);
  Object capabilities;
  capabilities.set("experimentalApi", Json(false));
  capabilities.set("requestAttestation", Json(false));
  capabilities.set("optOutNotificationMethods", Json(std::move(opted_out)));
  Object params;
  params.set("clientInfo", Json(std::move(client)));
  params.set("capabilities", Json(std::move(capabilities)));
  return {request("initialize", Json(std::move(params)), {Kind::Initialize, {}})};
}

Result<Said, std::string> CodexStream::send(std::string_view text) {
  // After a failed start no thread will come, and a queued message would wait for ever.
  if (start_failed_) return unexpected(std::string(kDidNotStart));
  Said said;
  if (!thread_) {
    queued_.emplace_back(text);
    return said;
  }
  said.lines.push_back(start_turn(text));
  return said;
}

std::string CodexStream::start_turn(std::string_view text) {
  std::string message;
  // Notes "A." and "B." before the message "C" give "(A. B.)", a blank line and "C". They are
  // cleared at once so that the next message doesn't repeat them.
  if (!notes_.empty()) {
    message = "(";
    for (std::size_t i = 0; i < notes_.size(); ++i) message += (i ? " " : "") + notes_[i];
    message += ")\n\n";
    notes_.clear();
  }
  message += text;
  Object params;
  params.set("threadId", Json(thread_.value_or("")));
  params.set("input", text_input(message));
  if (setup_.effort) params.set("effort", Json(*setup_.effort));
  // Covers the time between this request and the turn's id, when stop has nothing to interrupt
  // yet.
  starting_ = true;
  return request("turn/start", Json(std::move(params)), {Kind::TurnStart, {}});
}

std::string CodexStream::interrupt(const std::string& turn) {
  Object params;
  params.set("threadId", Json(thread_.value_or("")));
  params.set("turnId", Json(turn));
  return request("turn/interrupt", Json(std::move(params)), {Kind::Interrupt, {}});
}

Said CodexStream::stop() {
  Said said;
  // Questions first: Codex waits for their replies, and they go out in order of their numbers.
  for (const auto& [n, question] : questions_)
    said.lines.push_back(answer_line(question.first, question.second, "cancel"));
  questions_.clear();
  // Three cases: a known turn is interrupted now; one still starting is interrupted when its id
  // arrives; with neither, no turn/completed will follow, so the TurnEnd is made here and queued
  // messages are dropped.
  if (turn_) {
    said.lines.push_back(interrupt(*turn_));
  } else if (starting_) {
    stop_pending_ = true;
  } else {
    queued_.clear();
    TurnEnd end;
    end.session = thread_;
    end.interrupted = true;
    said.events.push_back({std::move(end)});
  }
  return said;
}

Said CodexStream::line(std::string_view text) {
  Said said;
  const std::string_view content = trimmed(text);
  if (content.empty()) return said;
  auto parsed = parse(content);
  if (!parsed) {
    said.events.push_back({Event::Ignored{"not JSON"}});
    return said;
  }
  const Object* message = parsed->as_object();
  if (!message || message->empty()) {
    said.events.push_back({Event::Ignored{"no method"}});
    return said;
  }
  // Handed on when there are no params; as_object on it gives null, which each handler checks for.
  static const Json kNull;
  const Json* id = message->find("id");
  const Json* method_value = message->find("method");
  const auto* method = method_value ? method_value->as_string() : nullptr;
  const Json* params = message->find("params");
  // Codex sends requests of its own: id with method is a question to us, id alone the reply to one
  // of ours, method alone a notification.
  if (id && method) {
    codex_request(*id, *method, params ? *params : kNull, said);
  } else if (id) {
    reply(*message, said);
  } else if (method) {
    notification(*method, params ? *params : kNull, said);
  } else {
    said.events.push_back({Event::Ignored{"no method"}});
  }
  return said;
}

void CodexStream::reply(const Object& message, Said& said) {
  const auto n = claude_stream::number(message, "id");
  if (!n) return;
  const auto found = asked_.find(*n);
  if (found == asked_.end()) return;
  // Taken out before the handlers run, because they add new requests to asked_.
  const Asked asked = std::move(found->second);
  asked_.erase(found);
  const Json* error = message.find("error");
  const Object* failure = error ? error->as_object() : nullptr;
  const auto failed = failure ? claude_stream::text(*failure, "message") : std::nullopt;
  if (!failed) {
    replied(asked, message.find("result"), said);
    return;
  }
  switch (asked.kind) {
    // Each handshake step needs the one before it, so a refusal at any of them ends the start.
    case Kind::Initialize:
    case Kind::ConfigRead:
    case Kind::ThreadStart: start_failure(*failed, said); break;
    case Kind::TurnStart: {
      // No turn will come from this request, so a stop that was waiting for its id is dropped too;
      // the TurnEnd below closes the turn for the session.
      starting_ = false;
      stop_pending_ = false;
      TurnEnd end;
      end.session = thread_;
      end.error = *failed;
      end.is_error = true;
      said.events.push_back({std::move(end)});
      break;
    }
    case Kind::Steer:
      log::info(kLogTarget, fmt::format("Codex wouldn't take a steer: {}", *failed));
      notes_.push_back(asked.note);
      break;
    case Kind::Interrupt: break;
  }
}

void CodexStream::replied(const Asked& asked, const Json* result, Said& said) {
  switch (asked.kind) {
    case Kind::Initialize: {
      // A notification without an id, so it gets no entry in asked_. It goes before config/read,
      // as the lines are written in this order.
      Object initialized;
      initialized.set("method", Json("initialized"));
      said.lines.push_back(to_compact(Json(std::move(initialized))));
      Object params;
      params.set("cwd", Json(setup_.project));
      said.lines.push_back(request("config/read", Json(std::move(params)), {Kind::ConfigRead, {}}));
      break;
    }
    case Kind::ConfigRead: {
      // The thread request needs the server names from the config, which is why config/read comes
      // before it.
      auto [method, params] = thread_request(setup_, server_names(result));
      said.lines.push_back(request(method, std::move(params), {Kind::ThreadStart, {}}));
      break;
    }
    case Kind::ThreadStart: thread_started(result, said); break;
    case Kind::TurnStart: {
      starting_ = false;
      const Object* answer = result ? result->as_object() : nullptr;
      const Object* turn = answer ? object_at(*answer, "turn") : nullptr;
      // The id can also come first through turn/started, which sets turn_ but leaves stop_pending_
      // alone. A stop made while starting is carried out here.
      if (auto id = turn ? claude_stream::text(*turn, "id") : std::nullopt) {
        turn_ = *id;
        if (stop_pending_) {
          stop_pending_ = false;
          said.lines.push_back(interrupt(*turn_));
        }
      }
      break;
    }
    case Kind::Steer:
    case Kind::Interrupt: break;
  }
}

void CodexStream::start_failure(const std::string& error, Said& said) {
  start_failed_ = true;
  queued_.clear();
  // For "required MCP servers failed to initialize: timeline" the person sees "The project's tools
  // wouldn't start (timeline)."; other errors are shown as they are.
  const std::size_t at = error.find(kToolsFailed);
  const std::string shown = at == std::string::npos ? error
                                                    : fmt::format("The project's tools wouldn't start ({}).",
                                                                  error.substr(at + kToolsFailed.size()));
  TurnEnd end;
  end.error = shown;
  end.is_error = true;
  // Only the message text reaches this method, so a lost session is told by its wording.
  end.session_lost = error.find("no rollout found") != std::string::npos;
  said.events.push_back({std::move(end)});
}

void CodexStream::thread_started(const Json* result, Said& said) {
  const Object* answer = result ? result->as_object() : nullptr;
  const Object* thread = answer ? object_at(*answer, "thread") : nullptr;
  thread_ = thread ? claude_stream::text(*thread, "id") : std::nullopt;
  Event::Started started;
  started.servers.emplace_back(tool_server::kServer, "connected");
  started.session = thread_;
  if (auto model = answer ? claude_stream::text(*answer, "model") : std::nullopt; model && !model->empty())
    started.model = std::move(*model);
  said.events.push_back({std::move(started)});
  if (queued_.empty()) return;
  // Messages sent before the thread existed become one turn: "a" and "b" go out as "a", a blank
  // line and "b".
  std::string joined;
  for (std::size_t i = 0; i < queued_.size(); ++i) joined += (i ? "\n\n" : "") + queued_[i];
  queued_.clear();
  said.lines.push_back(start_turn(joined));
}

void CodexStream::notification(std::string_view method, const Json& params, Said& said) {
  const Object* fields = params.as_object();
  if (thread_ && fields) {
    // Drops what belongs to another thread. A notification without a threadId, or one before the
    // thread is known, passes.
    if (auto thread = claude_stream::text(*fields, "threadId"); thread && *thread != *thread_) return;
  }
  if (method == "error") return error_notice(params, said);
  if (method == "warning" || method == "configWarning" || method == "deprecationNotice") {
    if (log::enabled(log::Level::info, kLogTarget)) {
      auto text = fields ? claude_stream::text(*fields, "message") : std::nullopt;
      if (!text && fields) text = claude_stream::text(*fields, "summary");
      log::info(kLogTarget, fmt::format("Codex says: {}", text ? *text : std::string(method)));
    }
    return;
  }
  if (method == "turn/started") {
    const Object* turn = fields ? object_at(*fields, "turn") : nullptr;
    if (auto id = turn ? claude_stream::text(*turn, "id") : std::nullopt) turn_ = std::move(*id);
    said.events.push_back({Event::Thinking{}});
    return;
  }
  if (method == "item/started") return item_started(params, said);
  if (method == "item/completed") return item_completed(params, said);
  if (method == "item/agentMessage/delta") {
    auto delta = fields ? claude_stream::text(*fields, "delta") : std::nullopt;
    said.events.push_back({Event::ReplyDelta{delta.value_or("")}});
    return;
  }
  if (method == "turn/completed") return turn_completed(params, said);
  if (method == "serverRequest/resolved") return resolved(params);
  if (method == "account/rateLimits/updated") return rate_limits(params, said);
  if (std::find(std::begin(kQuiet), std::end(kQuiet), method) != std::end(kQuiet)) return;
  said.events.push_back({Event::Ignored{std::string(method)}});
}

void CodexStream::error_notice(const Json& params, Said& said) {
  const Object* fields = params.as_object();
  const Object* error = fields ? object_at(*fields, "error") : nullptr;
  const auto message = error ? claude_stream::text(*error, "message") : std::nullopt;
  const Json* retry = fields ? fields->find("willRetry") : nullptr;
  const bool* will_retry = retry ? retry->as_bool() : nullptr;
  // A retry isn't an end: it is shown as such and leaves last_error_ alone.
  if (will_retry && *will_retry) {
    const Json* info = error ? error->find("codexErrorInfo") : nullptr;
    const auto [attempt, most] = attempts(message.value_or(""));
    said.events.push_back({Event::Retrying{error_status(info), kind_word(info), attempt, most, 0}});
    return;
  }
  // Kept for turn_completed, which uses it when a failed turn brings no message of its own. A
  // notice without text clears the one before.
  last_error_ = message && !message->empty() ? message : std::nullopt;
}

void CodexStream::rate_limits(const Json& params, Said& said) {
  const Object* fields = params.as_object();
  const Json* limits = fields ? fields->find("rateLimits") : nullptr;
  if (!limits) return;
  const Object* windows = limits->as_object();
  if (!windows) return;
  if (const Object* primary = object_at(*windows, "primary")) {
    // Remembered between updates, because turn_completed may need it when a turn fails on a limit;
    // an update without a time keeps the old one.
    if (auto resets = claude_stream::number(*primary, "resetsAt")) resets_at_ = resets;
  }
  if (claude_stream::text(*windows, "rateLimitReachedType")) said.events.push_back({Event::PlanLimit{resets_at_}});
}

void CodexStream::item_started(const Json& params, Said& said) {
  const Object* fields = params.as_object();
  const Object* item = fields ? object_at(*fields, "item") : nullptr;
  if (!item) return;
  std::string id = claude_stream::text(*item, "id").value_or("");
  const auto type = claude_stream::text(*item, "type");
  if (!type) {
    said.events.push_back({Event::Ignored{"no type"}});
  } else if (*type == "reasoning") {
    said.events.push_back({Event::Thinking{}});
  } else if (*type == "contextCompaction") {
    said.events.push_back({Event::Status{"Tidying its notes\u2026"}});
  } else if (*type == "agentMessage") {
    said.events.push_back({Event::ReplyStarted{}});
  } else if (*type == "userMessage") {
  } else if (*type == "commandExecution") {
    JSONObject input;
    // codex_request reads this "command" key when an approval names only the item.
    input.set("command", JSONValue(claude_stream::text(*item, "command").value_or("")));
    start_tool(running_, std::move(id), "Bash", JSONValue(std::move(input)), said.events);
  } else if (*type == "fileChange") {
    JSONObject input;
    const Json* changes = item->find("changes");
    input.set("changes", changes ? value_of(*changes) : JSONValue(JSONArray{}));
    start_tool(running_, std::move(id), "ApplyPatch", JSONValue(std::move(input)), said.events);
  } else if (*type == "mcpToolCall") {
    // Must be built just as codex_request builds it, or an elicitation won't find its running
    // call: "nimbrello" and "kit_apply" give mcp__nimbrello__kit_apply.
    std::string name = fmt::format("mcp__{}__{}", claude_stream::text(*item, "server").value_or(""),
                                   claude_stream::text(*item, "tool").value_or(""));
    const Json* arguments = item->find("arguments");
    start_tool(running_, std::move(id), std::move(name), arguments ? value_of(*arguments) : JSONValue(), said.events);
  } else {
    said.events.push_back({Event::Ignored{*type}});
  }
}

void CodexStream::item_completed(const Json& params, Said& said) {
  const Object* fields = params.as_object();
  const Object* item = fields ? object_at(*fields, "item") : nullptr;
  const auto type = item ? claude_stream::text(*item, "type") : std::nullopt;
  if (!type) return;
  const std::string id = claude_stream::text(*item, "id").value_or("");
  // An absent status counts as failed too, since an empty optional differs from "completed".
  bool failed = claude_stream::text(*item, "status") != "completed";
  std::string content;
  if (*type == "agentMessage") {
    said.events.push_back({Event::ReplyText{claude_stream::text(*item, "text").value_or("")}});
    return;
  }
  if (*type == "contextCompaction") {
    said.events.push_back({Event::Thinking{}});
    return;
  }
  if (*type == "commandExecution") {
    content = claude_stream::text(*item, "aggregatedOutput").value_or("");
    // A command can complete and still fail: "completed" with exit code 1 is a failure.
    if (auto code = claude_stream::number(*item, "exitCode"); code && *code != 0) failed = true;
  } else if (*type == "mcpToolCall") {
    content = content_text(item->find("result"));
    if (content.empty()) {
      const Object* error = object_at(*item, "error");
      if (auto message = error ? claude_stream::text(*error, "message") : std::nullopt) content = std::move(*message);
    }
  } else if (*type != "fileChange") {
    // File changes go on with empty content; other types have no entry in running_ and no result
    // to show.
    return;
  }
  // Gone from here on, so an approval can't pick up the input of a finished call.
  std::erase_if(running_, [&](const Running& entry) { return entry.item_id == id; });
  said.events.push_back({Event::ToolResult{id, std::move(content), failed}});
}

void CodexStream::turn_completed(const Json& params, Said& said) {
  // The turn is over whatever the params hold, so the state goes before they are read. Waiting
  // questions get no reply; thread_, notes_ and queued_ stay as they are.
  turn_.reset();
  starting_ = false;
  stop_pending_ = false;
  questions_.clear();
  running_.clear();
  // Taken and emptied in one step, so the error can't turn up in a later turn.
  const std::optional<std::string> last_error = std::exchange(last_error_, std::nullopt);

  const Object* fields = params.as_object();
  const Object* turn = fields ? object_at(*fields, "turn") : nullptr;
  const auto status = turn ? claude_stream::text(*turn, "status") : std::nullopt;
  const Object* error = turn ? object_at(*turn, "error") : nullptr;
  const Json* info = error ? error->find("codexErrorInfo") : nullptr;
  const bool failed = status == "failed";
  const bool interrupted = status == "interrupted";
  if (failed) {
    // The limit is announced before the TurnEnd, with the last reset time that rate_limits saw.
    const auto name = info_name(info);
    if (name == "rateLimitExceeded" || name == "usageLimitExceeded")
      said.events.push_back({Event::PlanLimit{resets_at_}});
  }
  TurnEnd end;
  end.api_status = error_status(info);
  end.session = thread_;
  if (failed) {
    // The turn's own message wins; an absent or empty one gives way to the last error notice,
    // which may be none as well.
    auto message = error ? claude_stream::text(*error, "message") : std::nullopt;
    if (message && !message->empty()) {
      end.error = std::move(message);
    } else {
      end.error = last_error;
    }
  }
  // An interrupted turn is no error: only the status "failed" makes it one.
  end.is_error = failed;
  end.interrupted = interrupted;
  said.events.push_back({std::move(end)});
}

}  // namespace corvelin::app::agent::codex_stream
