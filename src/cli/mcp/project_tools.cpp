/*
 * Carries tool calls by name to the engine of one project. The constructor settles which file is
 * served, or why none is, and builds the listed tools and their argument checks, which are only
 * read afterwards. `call` then goes in a fixed order: the prompt tool, the name, the refusal, the
 * arguments, the operation, and last the session and the run. `held_`, guarded by `mutex_`,
 * records whether this object has a headless session to give back, which `close` and the
 * destructor do.
 */
#include "cli/mcp/project_tools.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "api/host/headless_pool.h"
#include "api/schema/schema_builder.h"
#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "cli/mcp/arguments_check.h"
#include "cli/mcp/tool_catalogue.h"
#include "core/files/project_folder.h"
#include "core/files/twin_layout.h"
#include "core/json/obj_out.h"
#include "core/json/writer.h"

namespace corvelin::mcp {
namespace {

namespace fs = std::filesystem;

// How the project's engine names the edits made through this server.
constexpr std::string_view kAuthor = "nimbrello";

Json schema_json(const JSONValue& schema) { return schema.to_json(); }

Json tool_entry(std::string_view name, std::string_view description, const JSONValue& schema) {
  return Json::from(
      ObjOut().put("description", description).put_json("inputSchema", schema_json(schema)).put("name", name));
}

// Only shown to the client: `checks_` has no entry for the prompt tool, whose arguments go to the
// application as they came.
JSONValue prompt_schema() {
  using command_schema::S;
  return S::object({{"tool_name", S::typed("string", "The tool the agent wants to run.")},
                    {"input", S::typed("object", "The tool's input.")},
                    {"tool_use_id", S::typed("string", "The agent's id of the call.")}},
                   {"tool_name", "input"}, std::nullopt, command_schema::Closed::no);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// The edit batch's schema without its commands' own: the engine checks each command against the same schema
// and names what is wrong in it, so checking them here too would only double the work of every edit.
JSONValue batch_shape(JSONValue batch) {
  // `batch` is a copy, so the listed schema keeps its "items". Each step allows for a missing
  // part, and a schema without "properties" or "commands" comes back unchanged.
  JSONObject* object = batch.as_object();
  JSONValue* properties = object ? object->find("properties") : nullptr;
  JSONValue* commands = properties && properties->as_object() ? properties->as_object()->find("commands") : nullptr;
  if (commands && commands->as_object()) commands->as_object()->erase("items");
  return batch;
}

std::optional<std::string> refusal_of(const Result<fs::path, std::string>& file) {
  if (file) return std::nullopt;
  return file.error();
}

}  // namespace

Result<fs::path, std::string> project_file_of(const fs::path& place) {
  const fs::path path = project_folder::standardized(place);
  // With an error code passed in, the file checks answer false for a path that is missing or can't
  // be read, instead of throwing.
  std::error_code failed;
  // A package is swapped for the project file inside it, and then both kinds meet the same check.
  // A folder that is no package stays as it is and fails there, not being a regular file.
  fs::path file = path;
  if (fs::is_directory(path, failed) && TwinLayout::extension_is_package(path))
    file = TwinLayout::project_url_in_package(path);
  if (!fs::is_regular_file(file, failed)) {
    return unexpected(fmt::format("{} isn't a project: give the project's package or its project file.",
                                  project_folder::path_text(place)));
  }
  return file;
}

// When `place` is no project, `client_` is still built, on `place` itself. `call` returns the
// refusal before anything uses that path.
ProjectTools::ProjectTools(const fs::path& place, bool agent_panel, ProjectClient::Periods periods)
    : refusal_(refusal_of(project_file_of(place))),
      client_(project_file_of(place).value_or(place), std::string(kAuthor), periods),
      agent_panel_(agent_panel) {
  // `call` finds a check by the tool's enum value, so the rows must come in the order of
  // `MCPToolName`, with none left out.
  for (const ToolRow& row : tool_rows()) {
    JSONValue schema = input_schema(row.tool);
    // Listed before the schema is moved into `checks_` below; the other way round, the entry would
    // be built from a moved-from value.
    listed_.push_back(tool_entry(raw(row.tool), row.description, schema));
    checks_.push_back(row.tool == MCPToolName::apply ? batch_shape(std::move(schema)) : std::move(schema));
  }
  if (agent_panel_) {
    listed_.push_back(
        tool_entry(kPromptTool, "Asks the person in the app's agent panel whether a tool may run.", prompt_schema()));
  }
}

ProjectTools::~ProjectTools() { close(); }

Array ProjectTools::list() const { return listed_; }

// Does nothing when no session is held, so closing by hand and then destroying the object releases
// it once.
void ProjectTools::close() {
  std::lock_guard guard(mutex_);
  if (!held_) return;
  held_ = false;
  HeadlessPool::shared().release(client_.project_file());
}

void ProjectTools::hold_if_free() {
  // The lock is kept through the acquire, so two first calls at the same moment can't both take a
  // session that `close` would release only once.
  std::lock_guard guard(mutex_);
  if (held_ || live_lock(client_.project_file())) return;
  // Opening it here keeps one session for the server's whole life instead of one per call; a failure is
  // left for the call itself to meet and report.
  if (HeadlessPool::shared().acquire(client_.project_file())) held_ = true;
}

ToolReply ProjectTools::prompt(const Object& arguments) const {
  // Read afresh for each prompt, since the application may open or leave the project between
  // calls.
  const std::optional<SessionLock> holder = live_lock(client_.project_file());
  // The range check must come before the cast to 16 bits below, which would turn 65616 into port
  // 80.
  if (!holder || holder->owner != SessionOwner::app || !holder->port || !holder->token || *holder->port <= 0 ||
      *holder->port > 65535) {
    return {fmt::format("Nobody can be asked: the app doesn't have {} open.",
                        project_folder::path_text(client_.project_file().filename())),
            true};
  }
  const http::EngineHTTPClient engine(static_cast<std::uint16_t>(*holder->port), *holder->token);
  // The person may take their time: the request waits for their answer.
  auto reply = engine.post("agentPrompt", to_compact(Json(arguments)), http::EngineHTTPClient::watch_timeout_seconds);
  if (!reply) return {reply.error().message, true};
  return {std::move(*reply), false};
}

std::optional<ToolReply> ProjectTools::call(std::string_view name, const Object& arguments) {
  // Must come before the prompt itself, which would otherwise look for a lock on a path that is no
  // project.
  if (refusal_ && agent_panel_ && name == kPromptTool) return ToolReply{*refusal_, true};
  if (agent_panel_ && name == kPromptTool) return prompt(arguments);
  const std::optional<MCPToolName> tool = mcp_tool_name_from_raw(name);
  // An unknown name gives none even when the project was refused, so the server can report it as
  // unknown.
  if (!tool) return std::nullopt;
  if (refusal_) return ToolReply{*refusal_, true};
  // Later steps rely on this check: the "path" of `open` is read as a string below without another
  // test.
  if (auto problems = argument_problems(arguments, checks_[static_cast<std::size_t>(*tool)]); !problems.empty())
    return ToolReply{joined(problems), true};

  const ToolRow& row = tool_row(*tool);
  std::optional<ServiceOperation> operation = row.operation;
  if (*tool == MCPToolName::open) {
    // The project is opened when the server starts; asked for another, it says so rather than answer for this one.
    if (const Json* path = arguments.find("path")) {
      const std::string_view asked = *path->as_string();
      auto file = project_file_of(project_folder::path_of_text(asked));
      std::error_code failed;
      // Compares the files themselves, not their spelling, so a link to the served project counts
      // as the same one. If the comparison fails, the answer is the refusal.
      if (!file || !fs::equivalent(*file, client_.project_file(), failed)) {
        return ToolReply{fmt::format("This server serves {}; {} needs a server started on it.",
                                     project_folder::path_text(client_.project_file()), asked),
                         true};
      }
    }
    // Opening the project already served comes down to asking for its status.
    operation = ServiceOperation::status;
  }
  if (!operation) {
    // Tools from `script_list` to the end of the enum are taken as script tools. A project tool
    // without an operation has to stand before it, or it would get the wrong explanation.
    const auto first = static_cast<std::size_t>(MCPToolName::script_list);
    if (static_cast<std::size_t>(*tool) >= first) {
      return ToolReply{fmt::format("{} works on the person's scripts, not on a project: it is served when nimbrello is "
                                   "started with a grant's connection file (mcp --connection <file>).",
                                   name),
                       true};
    }
    return ToolReply{fmt::format("{} isn't available from this build's command line, so nothing was done.", name),
                     true};
  }

  // Comes after all the checks, so a call refused above opens no session.
  hold_if_free();
  const Object none;
  // "path" was for the comparison above only, so `open` sends an empty object.
  const Object& body = *tool == MCPToolName::open ? none : arguments;
  auto outcome = client_.run(*operation, to_compact(Json(body)), row.changes_project);
  if (!outcome) return ToolReply{outcome.error().message, true};
  return ToolReply{std::move(*outcome), false};
}

}  // namespace corvelin::mcp
