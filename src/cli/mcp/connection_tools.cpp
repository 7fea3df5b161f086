/*
 * Offers four fixed script tools and carries each call to the application over HTTP. A call passes
 * through the name check, the schema check, the connection file and the post, in that order, so a
 * wrong argument is reported without touching the file or the network. Only an unknown name gives
 * no reply at all; every later failure comes back as a reply marked as an error, with text the
 * agent can read. The schemas that are listed and the ones that calls are checked against come
 * from the same function, so they can't drift apart.
 */
#include "cli/mcp/connection_tools.h"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <iterator>
#include <utility>

#include "api/schema/schema_builder.h"
#include "api/transport/http_client.h"
#include "cli/mcp/arguments_check.h"
#include "core/files/project_folder.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::mcp {
namespace {

namespace fs = std::filesystem;
using command_schema::Closed;
using command_schema::S;

constexpr double kCallTimeoutSeconds = 30;
// A connection file is a few dozen bytes; anything far larger is no connection file.
constexpr std::streamsize kLongestFile = 4096;

struct ScriptTool {
  std::string_view name;
  std::string_view description;
};

// A tool added here also needs its own branch in schema_of, or it is listed and checked with the
// schema of script_update.
constexpr std::array<ScriptTool, 4> kTools = {{
    {"script_list", "Lists the person's scripts, a page at a time."},
    {"script_read", "Reads one of the person's scripts as Markdown."},
    {"script_create", "Makes a new script draft from Markdown."},
    {"script_update", "Replaces a script's Markdown, if nobody changed it since the given revision."},
}};

// The tool's input schema: the fields, then the names of the required ones. Closed::yes is set for
// all four tools.
JSONValue schema_of(std::string_view tool) {
  const auto text = [](std::string description) { return S::typed("string", std::move(description)); };
  if (tool == "script_list") {
    return S::object({{"after", text("List the scripts after this one's id.")},
                      {"limit", S::typed("integer", "At most this many scripts; 50 when left out.")}},
                     {}, std::nullopt, Closed::yes);
  }
  if (tool == "script_read") return S::object({{"id", text("The script's id.")}}, {"id"}, std::nullopt, Closed::yes);
  if (tool == "script_create") {
    return S::object({{"operation_id", text("An id of this change, so that sending it again does nothing twice.")},
                      {"title", text("The script's title.")},
                      {"markdown", text("The script's text in Markdown.")}},
                     {"operation_id", "title", "markdown"}, std::nullopt, Closed::yes);
  }
  // Reached for any name not handled above, so callers pass only names from kTools.
  return S::object({{"operation_id", text("An id of this change, so that sending it again does nothing twice.")},
                    {"id", text("The script's id.")},
                    {"expected_revision", text("The revision the change was made on.")},
                    {"markdown", text("The script's new text in Markdown.")}},
                   {"operation_id", "id", "expected_revision", "markdown"}, std::nullopt, Closed::yes);
}

struct Where {
  std::uint16_t port = 0;
  std::string token;
};

// None for a file that is absent, too long, not a JSON object, or without a numeric port and a
// string token. The caller gives one message for all of these.
std::optional<Where> read_connection(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the limit is asked for, so that a longer file shows itself: 4096 bytes read
  // are accepted, 4097 are refused. A shorter file ends the read early, and gcount then tells its
  // true length.
  std::string text(kLongestFile + 1, '\0');
  in.read(text.data(), kLongestFile + 1);
  if (in.gcount() > kLongestFile) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto parsed = parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json* port = parsed->as_object()->find("port");
  const Json* token = parsed->as_object()->find("token");
  if (!port || !port->is_num() || !token || !token->is_string()) return std::nullopt;
  const std::optional<std::int64_t> number = port->as_num()->as_i64();
  // Must come before the cast to 16 bits, which would turn 65536 into 0 and 65537 into port 1.
  if (!number || *number <= 0 || *number > 65535) return std::nullopt;
  return Where{static_cast<std::uint16_t>(*number), std::string(std::string_view(*token->as_string()))};
}

}  // namespace

// The listing is built once and needs nothing from the connection file, so the tools are listed
// even while the file is absent.
ConnectionTools::ConnectionTools(fs::path connection_file) : connection_file_(std::move(connection_file)) {
  for (const ScriptTool& tool : kTools) {
    listed_.push_back(Json::from(ObjOut()
                                     .put("description", tool.description)
                                     .put_json("inputSchema", schema_of(tool.name).to_json())
                                     .put("name", tool.name)));
  }
}

Array ConnectionTools::list() const { return listed_; }

std::optional<ToolReply> ConnectionTools::call(std::string_view name, const Object& arguments) {
  bool known = false;
  for (const ScriptTool& tool : kTools) known = known || tool.name == name;
  // No value means that the name is not one of these tools, which is different from a tool that
  // failed.
  if (!known) return std::nullopt;
  if (auto problems = argument_problems(arguments, schema_of(name)); !problems.empty()) {
    std::string text;
    // Puts a line break between problems but none before the first, so two problems give two
    // lines.
    for (const std::string& problem : problems) text += (text.empty() ? "" : "\n") + problem;
    return ToolReply{std::move(text), true};
  }
  const std::optional<Where> where = read_connection(connection_file_);
  if (!where) {
    return ToolReply{fmt::format("Agent access is off: {} isn't there or can't be read. Open Nimbrello, keep it open "
                                 "and check its agent access settings.",
                                 project_folder::path_text(connection_file_)),
                     true};
  }
  // The bridge gets the tool's name and its arguments in one object; the arguments go on as they
  // came, since the check above only reads them.
  const std::string body = to_compact(Json::from(ObjOut().put_json("arguments", Json(arguments)).put("tool", name)));
  auto reply = http::post_json(where->port, "/agent", where->token, body, kCallTimeoutSeconds);
  if (!reply) {
    return ToolReply{fmt::format("Couldn't reach Nimbrello's agent access ({}). Open Nimbrello and keep it open.",
                                 reply.error().message),
                     true};
  }
  // The bridge answers every call it read with status 200 and says in "ok" whether it worked.
  auto answer = parse(reply->body);
  // Stays null when the body is not JSON or not an object, which then counts as a failure.
  const Json* ok = answer && answer->is_object() ? answer->as_object()->find("ok") : nullptr;
  // Only a real boolean true counts: a missing "ok" or a number 1 marks the reply as an error. The
  // body is handed on unchanged either way, so the agent sees the bridge's own words.
  const bool worked = reply->status == 200 && ok && ok->is_bool() && *ok->as_bool();
  return ToolReply{std::move(reply->body), !worked};
}

}  // namespace corvelin::mcp
