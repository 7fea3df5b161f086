/*
 * Decides whether a tool call runs at once or waits for the person's answer. The decision first
 * rules out questions and calls that cost money, then looks at what was allowed for the chat, and
 * last compares the call's tier with the automatic mode's threshold. The tier comes from the
 * product's tool table or, for the agents' own reading tools, from a check that their paths stay
 * in the project folder. That check works on the tidied text of a path and, where the disk can
 * resolve it, on its real location.
 */
#include "app/agent_model/permissions.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/agent_model/tools.h"
#include "core/files/file_descriptor.h"
#include "core/files/project_folder.h"
#include "core/kit/look_json.h"

namespace corvelin::app::agent::permissions {

namespace fs = std::filesystem;

namespace {

using look_json::look_field;
using look_json::look_string;

// The asset sources that cost nothing to use, by the prefix of an asset id before its first ":".
constexpr std::array<std::string_view, 9> kFreeSources = {"fal",     "noto",    "svgl",    "import",    "shared",
                                                          "builtin", "iconify", "pixabay", "fontsource"};

// An id without ":" is not free, and the prefix must match exactly: "pixabay:1" is free, while
// "PIXABAY:1" and ":empty" are not.
bool free_asset(std::string_view id) {
  const std::size_t colon = id.find(':');
  if (colon == std::string_view::npos) return false;
  return std::find(kFreeSources.begin(), kFreeSources.end(), id.substr(0, colon)) != kFreeSources.end();
}

// Whether `path` begins with every component of `base`: a folder Film does not hold Film2/clip.mov.
bool starts_with(const fs::path& path, const fs::path& base) {
  auto at = path.begin();
  for (const fs::path& component : base) {
    if (component.empty()) continue;  // a trailing separator
    if (at == path.end() || *at != component) return false;
    ++at;
  }
  // Equal paths pass too, so the folder counts as inside itself.
  return true;
}

// The path with its links resolved on disk; none when the file system can't (missing, a loop, no access).
std::optional<fs::path> resolved(const fs::path& path) {
  auto text = project_folder::canonical(path);
  if (!text) return std::nullopt;
  return project_folder::path_of_text(*text);
}

// A missing or non-string value counts as not outside. Grep and Glob rely on this when no path is
// given; Read needs a path and so makes its own check.
bool string_outside(const JSONValue& input, std::string_view key, std::string_view project) {
  const std::string* path = look_string(input, key);
  return path && !inside(project, *path);
}

// A pattern that reaches out of the folder it is searched from.
bool pattern_reaches_out(std::string_view pattern) {
  if (pattern.starts_with('/') || pattern.starts_with('\\') || pattern.starts_with('~')) return true;
  // Only a whole component counts: "a/../../b" is caught at its second piece, while "..." passes.
  // Both separators split the pattern on every platform.
  for (std::size_t start = 0; start <= pattern.size();) {
    const std::size_t end = std::min(pattern.find_first_of("/\\", start), pattern.size());
    if (pattern.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return project_folder::path_of_text(pattern).is_absolute();
}

}  // namespace

Decision decide(Mode mode, const std::set<std::string>& chat_allowed, std::string_view name, const JSONValue& input,
                std::optional<std::string_view> project) {
  // This must come before the chat's allowances: a chat that allowed assets_use still gets a card
  // when one of the ids is from a paid source.
  if (name == "AskUserQuestion" || charges(name, input)) return Decision::ask;
  if (chat_allowed.contains(chat_key(name))) return Decision::allowed_for_chat;
  if (mode == Mode::automatic && tier(name, input, project) >= 5) return Decision::allowed;
  return Decision::ask;
}

std::uint8_t tier(std::string_view name, const JSONValue& input, std::optional<std::string_view> project) {
  // Asked before the table, because a tool with a high tier of its own, such as assets_use, drops
  // to 0 when the given ids cost money.
  if (charges(name, input)) return 0;
  if (const tools::ToolWords* row = tools::engine_tool(name)) {
    // Only a real boolean true lifts the tier; the string "true" or a missing field leaves the
    // table's value.
    if (row->tool == MCPToolName::template_save && look_json::look_bool(input, "dryRun") == true) return 6;
    return row->tier;
  }
  if (!project || (name != "Read" && name != "Grep" && name != "Glob")) return 4;
  if (name == "Read") {
    const std::string* path = look_string(input, "file_path");
    return path && inside(*project, *path) ? 6 : 4;
  }
  if (name == "Grep") return string_outside(input, "path", *project) ? 4 : 6;
  if (!input.is_object()) return 6;
  if (string_outside(input, "path", *project)) return 4;
  const std::string* pattern = look_string(input, "pattern");
  return pattern && pattern_reaches_out(*pattern) ? 4 : 6;
}

bool charges(std::string_view name, const JSONValue& input) {
  const tools::ToolWords* row = tools::engine_tool(name);
  if (!row) return false;
  if (row->tool == MCPToolName::assets_generate) return true;
  if (row->tool == MCPToolName::assets_use || row->tool == MCPToolName::assets_place) {
    // Both "id" and "ids" are gathered, and one paid id is enough. Elements that are not strings
    // are skipped, and a call with no ids costs nothing.
    std::vector<std::string_view> ids;
    if (const std::string* id = look_string(input, "id")) ids.push_back(*id);
    const JSONValue* listed = look_field(input, "ids");
    if (const JSONArray* list = listed ? listed->as_array() : nullptr)
      for (const JSONValue& element : *list)
        if (const std::string* id = element.as_string()) ids.push_back(*id);
    return std::any_of(ids.begin(), ids.end(), [](std::string_view id) { return !free_asset(id); });
  }
  return row->tier == 0;
}

std::string chat_key(std::string_view name) {
  if (const tools::ToolWords* row = tools::engine_tool(name)) return std::string(raw(row->tool));
  return std::string(name);
}

bool inside(std::string_view project, std::string_view path) {
  // An empty project text names no folder at all, and would hold every path.
  if (project.empty() || path.empty() || path.starts_with('~')) return false;
  const std::optional<fs::path> p = lexical(project, path);
  const std::optional<fs::path> r = lexical(project, project);
  if (!p || !r) return false;
  // A NUL would end the path where the file system reads it, so the file resolved would not be the one named.
  if (has_nul_byte(*p) || has_nul_byte(*r)) return false;
  // The project folder may itself be named through a link, so its resolved form is compared with
  // resolved targets; if it does not resolve, the tidied text stands in.
  const fs::path c = resolved(project_folder::path_of_text(project)).value_or(*r);
  // What exists is judged by where it really lies: a link in the folder that leads elsewhere is
  // outside, though its text begins with the project's.
  if (const std::optional<fs::path> target = resolved(*p)) return starts_with(*target, c);
  // A file not created yet has only its text, which may spell the folder either as given or as
  // resolved, so both are accepted.
  return starts_with(*p, *r) || starts_with(*p, c);
}

std::optional<fs::path> lexical(std::string_view project, std::string_view path) {
  fs::path given = project_folder::path_of_text(path);
  if (!given.is_absolute()) given = project_folder::path_of_text(project) / given;
  std::vector<fs::path> kept;
  // Walking only the part below the root keeps ".." from removing the root itself.
  for (const fs::path& component : given.relative_path()) {
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // With project "/p/q", "../.." removes q and p and gives "/", but a third ".." finds nothing
      // left and the whole path is refused.
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
    } else {
      kept.push_back(component);
    }
  }
  fs::path tidy = given.root_path();
  for (const fs::path& component : kept) tidy /= component;
  return tidy;
}

}  // namespace corvelin::app::agent::permissions
