/*
 * Turns one line of output into driver events. parse_line trims and parses the line, then its
 * "type" picks one handler, which reads fields through small lookups that turn a missing or
 * wrongly typed field into a default instead of a failure. Handlers return an empty list for
 * content the chat has no use for, while Ignored marks lines that are no JSON, have no type or
 * have an unknown one. The lookups hand out pointers into the parsed line, so that value has to
 * outlive the handler; the events themselves carry copies.
 */
#include "app/agent_model/claude_stream.h"

#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/json/json_value.h"
#include "core/json/parse.h"

namespace corvelin::app::agent::claude_stream {

namespace {

using Event = DriverEvent;

// The pointer aims into the parent object and is good only while the parsed line lives. Null
// covers both a missing key and a value of another kind.
const Object* object_at(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  return value ? value->as_object() : nullptr;
}

// Falls back to one shared empty list, so callers can loop without a null check; "capabilities":{}
// simply loops zero times.
const Array& list_at(const Object& object, std::string_view key) {
  static const Array none;
  const Json* value = object.find(key);
  const Array* list = value ? value->as_array() : nullptr;
  return list ? *list : none;
}

// Only a JSON true counts: 1 and "yes" both read as false.
bool flag(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  const bool* b = value ? value->as_bool() : nullptr;
  return b && *b;
}

// A text that is optional and non-empty: an empty string counts as missing too.
std::optional<std::string> filled(const Object& object, std::string_view key) {
  auto found = text(object, key);
  if (found && found->empty()) return std::nullopt;
  return found;
}

// For fields whose event member is a plain string: missing, wrongly typed and empty all end up as
// "".
std::string text_or_empty(const Object& object, std::string_view key) { return text(object, key).value_or(""); }

// Lines of a sub-agent carry the id of the tool call that started it; the main agent's carry null or nothing.
bool sub_agent(const Object& line) { return text(line, "parent_tool_use_id").has_value(); }

// A copy of a tool's input in the conversation's value type; null when it has none (or holds a number no
// double can hold).
JSONValue input_of(const Object& block) {
  const Json* input = block.find("input");
  if (!input) return JSONValue();
  auto value = JSONValue::from_json(*input);
  return value ? std::move(*value) : JSONValue();
}

// Unlike std::isspace, this does not depend on the locale and is defined for the negative char
// values that UTF-8 bytes can have.
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Narrows the view without copying, so the result still points at the caller's bytes. A line of
// nothing but white space comes back empty.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && space(line.front())) line.remove_prefix(1);
  while (!line.empty() && space(line.back())) line.remove_suffix(1);
  return line;
}

// Moves the event in; a braced vector would copy it, since the elements of an initializer list are
// const.
std::vector<Event> one(Event event) {
  std::vector<Event> events;
  events.push_back(std::move(event));
  return events;
}

}  // namespace

std::optional<std::string> text(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  const auto* s = value ? value->as_string() : nullptr;
  if (!s) return std::nullopt;
  return *s;
}

// Tries the exact integer first, because a double cannot hold every 64-bit value. Otherwise the
// fraction is cut toward zero, so 2.9 gives 2 and -1500.7 gives -1500. The range checks must come
// before the cast, which is undefined for a double outside the range; 1e300 therefore gives the
// highest value.
std::optional<std::int64_t> number(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  const Num* n = value ? value->as_num() : nullptr;
  if (!n) return std::nullopt;
  if (auto whole = n->as_i64()) return whole;
  constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
  constexpr auto highest = std::numeric_limits<std::int64_t>::max();
  if (auto d = n->as_f64()) {
    const double cut = std::trunc(*d);
    // 2^63 is the first double past the range; -2^63 itself is in it.
    if (cut >= 9223372036854775808.0) return highest;
    if (cut < -9223372036854775808.0) return lowest;
    return static_cast<std::int64_t>(cut);
  }
  // A number too large for a double: only its sign is left to go by.
  const auto form = n->as_text_form();
  return form && !form->empty() && form->front() == '-' ? lowest : highest;
}

std::string result_text(const Object& block) {
  const Json* content = block.find("content");
  if (!content) return "";
  if (const auto* s = content->as_string()) return *s;
  const Array* parts = content->as_array();
  if (!parts) return "";
  std::string joined;
  // A flag rather than a test for empty text: after an empty first part the line feed is still
  // added, so "" and "b" join to "\nb".
  bool first = true;
  for (const Json& part : *parts) {
    const Object* object = part.as_object();
    if (!object) continue;
    auto piece = text(*object, "text");
    if (!piece) continue;
    if (!first) joined += '\n';
    joined += *piece;
    first = false;
  }
  return joined;
}

// Does not look at parent_tool_use_id, so a sub-agent's system lines are read like the main
// agent's. Subtypes without a branch here are dropped without an Ignored event.
std::vector<Event> system(const Object& line) {
  const auto subtype = text(line, "subtype");
  if (!subtype) return {};
  if (*subtype == "init") {
    Event::Started started;
    started.session = filled(line, "session_id");
    started.model = filled(line, "model");
    for (const Json& capability : list_at(line, "capabilities")) {
      if (const auto* s = capability.as_string()) started.capabilities.push_back(*s);
    }
    for (const Json& server : list_at(line, "mcp_servers")) {
      const Object* entry = server.as_object();
      if (!entry) continue;
      auto name = text(*entry, "name");
      auto status = text(*entry, "status");
      if (name && status) started.servers.emplace_back(std::move(*name), std::move(*status));
    }
    // Each entry yields a line, even one that is no object: 5 becomes ": ". The server list above
    // instead skips entries lacking a name or a status.
    for (const Json& error : list_at(line, "mcp_server_errors")) {
      const Object* entry = error.as_object();
      static const Object empty;
      const Object& fields = entry ? *entry : empty;
      started.server_errors.push_back(
          fmt::format("{}: {}", text_or_empty(fields, "name"), text_or_empty(fields, "message")));
    }
    return one({std::move(started)});
  }
  if (*subtype == "status") {
    const auto status = text(line, "status");
    if (status == "requesting") return one({Event::Thinking{}});
    if (status == "compacting") return one({Event::Status{"Tidying its notes…"}});
    return {};
  }
  if (*subtype == "api_retry") {
    Event::Retrying retrying;
    // Stays unset when missing or not a number ("500" as a string is none), whereas the counts and
    // the delay below fall back to 0.
    retrying.api_status = number(line, "error_status");
    retrying.error = text(line, "error").value_or("unknown");
    retrying.attempt = number(line, "attempt").value_or(0);
    retrying.max_retries = number(line, "max_retries").value_or(0);
    retrying.delay_ms = number(line, "retry_delay_ms").value_or(0);
    return one({std::move(retrying)});
  }
  if (*subtype == "permission_denied") {
    return one(
        {Event::Denied{text_or_empty(line, "tool_name"), text_or_empty(line, "message"), filled(line, "tool_use_id")}});
  }
  return {};
}

std::vector<Event> assistant(const Object& line) {
  // A string under "error" drops the whole line, text blocks included; a null there does not.
  if (sub_agent(line) || text(line, "error")) return {};
  const Object* message = object_at(line, "message");
  if (!message) return {};
  std::vector<Event> events;
  for (const Json& item : list_at(*message, "content")) {
    const Object* block = item.as_object();
    if (!block) continue;
    const auto type = text(*block, "type");
    if (type == "text") {
      events.push_back({Event::ReplyText{text_or_empty(*block, "text")}});
    } else if (type == "tool_use") {
      // A block without id, name or input still gives an event, with empty strings and a null
      // input.
      events.push_back({Event::ToolUse{text_or_empty(*block, "id"), text_or_empty(*block, "name"), input_of(*block)}});
    }
  }
  return events;
}

// Tool results arrive in lines of type "user". When "content" is a plain string there is no list
// to walk, so nothing is sent.
std::vector<Event> user(const Object& line) {
  if (sub_agent(line)) return {};
  const Object* message = object_at(line, "message");
  if (!message) return {};
  std::vector<Event> events;
  for (const Json& item : list_at(*message, "content")) {
    const Object* block = item.as_object();
    if (!block || text(*block, "type") != "tool_result") continue;
    events.push_back(
        {Event::ToolResult{text_or_empty(*block, "tool_use_id"), result_text(*block), flag(*block, "is_error")}});
  }
  return events;
}

// Has no early return: each result line gives exactly one TurnEnd, whatever fields are missing.
std::vector<Event> result(const Object& line) {
  TurnEnd end;
  end.is_error = flag(line, "is_error");
  if (end.is_error) {
    if (auto said = filled(line, "result")) {
      end.error = std::move(said);
    } else {
      std::string joined;
      // Tells "no usable entry", which leaves the error unset, from a usable but empty one, which
      // sets it to "".
      bool any = false;
      for (const Json& item : list_at(line, "errors")) {
        const auto* s = item.as_string();
        // Bracketed entries are the tool's own bookkeeping, not words for the person.
        if (!s || (!s->empty() && s->view().front() == '[')) continue;
        if (any) joined += '\n';
        joined += *s;
        any = true;
      }
      if (any) end.error = std::move(joined);
    }
  }
  end.session = filled(line, "session_id");
  const auto reason = text(line, "terminal_reason");
  // Only the beginning is compared, so "aborted_streaming" counts and "not aborted" does not.
  end.interrupted = reason && reason->starts_with("aborted");
  end.api_status = number(line, "api_error_status");
  return one({std::move(end)});
}

// Sends fragments of a reply as they grow, while assistant() sends whole text blocks. Deltas other
// than text, such as pieces of a tool's input, are dropped.
std::vector<Event> stream_event(const Object& line) {
  if (sub_agent(line)) return {};
  const Object* event = object_at(line, "event");
  if (!event) return {};
  const auto type = text(*event, "type");
  if (type == "content_block_start") {
    const Object* block = object_at(*event, "content_block");
    if (!block) return {};
    const auto kind = text(*block, "type");
    if (kind == "text") return one({Event::ReplyStarted{}});
    if (kind == "thinking") return one({Event::Thinking{}});
    if (kind == "tool_use") return one({Event::ToolStarting{text_or_empty(*block, "name")}});
    return {};
  }
  if (type == "content_block_delta") {
    const Object* delta = object_at(*event, "delta");
    if (!delta || text(*delta, "type") != "text_delta") return {};
    return one({Event::ReplyDelta{text_or_empty(*delta, "text")}});
  }
  return {};
}

std::vector<Event> rate_limit(const Object& line) {
  const Object* info = object_at(line, "rate_limit_info");
  if (!info) return {};
  const auto status = text(*info, "status");
  // Any status besides these two counts as a reached limit, including one not known here. A
  // missing status sends nothing.
  if (!status || *status == "allowed" || *status == "allowed_warning") return {};
  return one({Event::PlanLimit{number(*info, "resetsAt")}});
}

std::vector<Event> parse_line(std::string_view line) {
  line = trimmed(line);
  if (line.empty()) return {};
  auto parsed = parse(line);
  if (!parsed) return one({Event::Ignored{"not JSON"}});
  const Object* object = parsed->as_object();
  // The type can only be set when the object is not null, which is what makes the dereferences
  // below valid.
  const auto type = object ? text(*object, "type") : std::nullopt;
  if (!type) return one({Event::Ignored{"no type"}});
  if (*type == "user") return user(*object);
  if (*type == "system") return system(*object);
  if (*type == "result") return result(*object);
  if (*type == "assistant") return assistant(*object);
  if (*type == "stream_event") return stream_event(*object);
  if (*type == "rate_limit_event") return rate_limit(*object);
  return one({Event::Ignored{*type}});
}

}  // namespace corvelin::app::agent::claude_stream
