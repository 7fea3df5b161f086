/*
 * Works out where each part of the set-up lives and judges, from the files alone, whether it is
 * missing, current or altered. Paths::current() collects the locations from the environment and
 * the running executable; status() then compares the installed tool, skill and server entry with
 * what would be installed now. Tool and skill are compared by SHA-256, the skill through a hash
 * over its sorted file list that the manifest inside the installed folder also records. Nothing is
 * cached, so each call reads the disk again. In the state functions a failed read becomes a state,
 * not an error.
 */
#include "app/agent_access_model/claude_code_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "app/agent_model/locate.h"
#include "app/shell/model/product_name.h"
#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"
#include "core/json/json.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/text/ascii_text.h"
#include "core/time/date.h"
#include "media/onnx/runtime.h"

namespace corvelin::app::agent_access::claude_code {
namespace {

namespace fs = std::filesystem;

// Goes into the manifest's "engine" field only. It isn't part of the skill hash, so raising it
// doesn't make an installed skill Outdated.
constexpr std::string_view kAppVersion = "0.1.0";

// Keeps unset (none) apart from set but empty (an empty string), so each caller decides what empty
// means.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The result includes the surrounding quotes, which is why manifest() puts none around the values
// it passes through here.
std::string json_string(std::string_view text) {
  std::string out;
  write_string(out, text);
  return out;
}

// The key is the name that goes into the hash, relative to the skill folder; the file is the path
// actually opened.
struct Taken {
  std::string key;
  fs::path file;
};

// Depth first through real folders, links followed; the folders on the way down are remembered by device and
// inode so a link back up ends the walk instead of looping.
struct Walk {
  fs::path root;
  // Holds only the folders between the root and the current one. Two links to the same folder side
  // by side are therefore both walked; only a link to a folder still being walked is a loop.
  std::vector<std::pair<dev_t, ino_t>> ancestors;
  std::vector<Taken> taken;

  std::optional<std::string> folder(const fs::path& dir, const fs::path& relative, int depth) {
    if (depth > kMaxDepth) return fmt::format("The skill folder nests more than {} folders deep.", kMaxDepth);
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) return std::error_code(errno, std::generic_category()).message();
    // Inode numbers are unique only within one device, so both are compared. stat follows links,
    // so a link and its target give the same pair.
    const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
    if (std::ranges::find(ancestors, id) != ancestors.end()) return std::string(kLinkLoop);
    ancestors.push_back(id);
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return ec.message();
    std::optional<std::string> failed;
    for (; !failed && it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path entry = it->path();
      const fs::path name = entry.filename();
      std::error_code stat_ec;
      const fs::file_status st = fs::status(entry, stat_ec);
      // One entry whose status can't be read ends the walk with the error's text instead of being
      // left out of the hash.
      if (stat_ec) {
        failed = stat_ec.message();
        break;
      }
      if (st.type() == fs::file_type::regular) {
        // The manifest records the hash, so it can't be part of it. Both names are skipped at
        // every depth.
        if (name == ".DS_Store" || name == kManifestName) continue;
        // Built from the names on the way down, not from where a link leads, so a linked file and
        // a real copy of it get the same key, such as "./linked/a.md".
        taken.push_back({"./" + path_text(relative / name), entry});
      } else if (st.type() == fs::file_type::directory) {
        failed = folder(entry, relative / name, depth + 1);
      }
    }
    // Without this, a second link to a folder already finished would be taken for a loop.
    ancestors.pop_back();
    return failed;
  }
};

std::optional<Json> parse_object(std::string_view bytes) {
  auto parsed = parse(bytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace

// These six paths are worked out on each call from home and engine_home, so changing either field
// moves everything that depends on it.
fs::path Paths::skill_target() const { return skills_folder() / kSkillName; }
fs::path Paths::installed_cli() const { return engine_home / "bin" / kToolName; }
fs::path Paths::skills_folder() const { return home / ".claude" / "skills"; }
fs::path Paths::backups_folder() const { return home / ".claude" / "nimbrello-install-backups"; }
fs::path Paths::claude_config() const { return home / ".claude.json"; }
fs::path Paths::connection_record() const { return engine_home / kRecordName; }

// A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask. With it unset, a home
// of /home/a gives /home/a/.local/share/Scrivala/Engine.
fs::path shared_engine_home(const fs::path& home) {
  const auto data = variable("XDG_DATA_HOME");
  const fs::path base = data && fs::path(*data).is_absolute() ? fs::path(*data) : home / ".local" / "share";
  return base / "Scrivala" / "Engine";
}

Paths Paths::current() {
  Paths paths;
  paths.home = variable("HOME").value_or("");
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  const fs::path folder = ec ? fs::path() : executable.parent_path();
  // The same variable the agent panel takes the product's tool from, so one setting points both at a build.
  const auto cli = variable("CORVELIN_CLI");
  // An empty variable counts as unset here, and the tool beside the executable is taken.
  paths.cli_source = cli && !cli->empty() ? fs::path(*cli) : folder / kToolName;
  paths.bundle_folder = folder;
  // Without a skill folder beside the executable skill_source stays empty, which skill_state()
  // reads as nothing shipped.
  if (is_folder(folder / kSkillName)) paths.skill_source = folder / kSkillName;
  const auto engine = variable("CORVELIN_ENGINE_HOME");
  paths.engine_home = engine ? fs::path(*engine) : shared_engine_home(paths.home);
  paths.claude = find_claude(paths.home);
  // Comes after the folder beside the executable so that it wins, and is taken without checking
  // that it exists.
  if (const auto source = variable("CORVELIN_SKILL_SOURCE")) paths.skill_source = *source;
  paths.onnx_runtime = onnx::onnx_runtime_library();
  return paths;
}

// The order is the priority, as find_claude() takes the first that is a program: the two explicit
// variables, then PATH, then the usual install places. Nothing is read from the environment or the
// disk here.
std::vector<fs::path> claude_candidates(const fs::path& home, const std::optional<std::string>& corvelin_claude,
                                        const std::optional<std::string>& claude_bin,
                                        const std::optional<std::string>& path) {
  std::vector<fs::path> out;
  if (corvelin_claude) out.emplace_back(*corvelin_claude);
  if (claude_bin) out.emplace_back(*claude_bin);
  if (path && utf8::is_valid(*path)) {
    std::string_view rest = *path;
    while (true) {
      const auto colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      // Empty entries are dropped, though a shell would read them as the current folder: "/a::/b"
      // gives /a/claude and /b/claude.
      if (!entry.empty()) out.push_back(fs::path(entry) / "claude");
      // Must come before remove_prefix: npos + 1 wraps to 0, and the loop would go on with the
      // same text for ever.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  out.push_back(home / ".local" / "bin" / "claude");
  out.push_back(home / ".claude" / "local" / "claude");
  out.emplace_back("/opt/homebrew/bin/claude");
  out.emplace_back("/usr/local/bin/claude");
  return out;
}

std::optional<fs::path> find_claude(const fs::path& home) {
  for (const fs::path& candidate :
       claude_candidates(home, variable("CORVELIN_CLAUDE"), variable("CLAUDE_BIN"), variable("PATH"))) {
    if (agent::locate::is_program(candidate)) return candidate;
  }
  return std::nullopt;
}

// Hashes piece by piece, so a large tool is never held in memory whole.
Result<std::string, std::string> file_digest(const fs::path& file) {
  Sha256 hasher;
  auto read = read_file_in_pieces(file, [&](std::string_view piece) {
    hasher.update(piece);
    return true;
  });
  if (!read) return unexpected(read.error().message());
  const Sha256Digest digest = hasher.finish();
  return lowercase_hex(digest);
}

// Hashes a text with two lines per file, the key and then the file's hex digest followed by two
// spaces and a dash. A renamed, added, removed or edited file changes the result; permissions and
// times don't.
Result<std::string, std::string> skill_hash(const fs::path& folder) {
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return unexpected(ec.message());
  Walk walk{root, {}, {}};
  if (auto failed = walk.folder(root, fs::path(), 0)) return unexpected(std::move(*failed));
  if (walk.taken.empty()) return unexpected(std::string(kNoFiles));
  // Directory order differs between disks, so without sorting the same skill could hash
  // differently once copied.
  std::ranges::stable_sort(walk.taken, {}, &Taken::key);
  std::string text;
  for (const Taken& file : walk.taken) {
    auto digest = file_digest(file.file);
    if (!digest) return unexpected(std::move(digest.error()));
    // This layout is fixed by the manifests already written: if it changes, skills installed
    // earlier no longer match their recorded hash and read as Changed.
    text += file.key;
    text += '\n';
    text += *digest;
    text += "  -\n";
  }
  return sha256_hex(text);
}

std::optional<std::string> recorded_hash_of(std::string_view manifest_bytes) {
  const auto object = parse_object(manifest_bytes);
  if (!object) return std::nullopt;
  const Json* hash = object->as_object()->find("hash");
  const auto* text = hash ? hash->as_string() : nullptr;
  constexpr std::string_view kPrefix = "sha256:";
  // Something must follow the prefix: "sha256:ab" gives "ab", while "sha256:" alone gives none.
  // Whether the rest is hex isn't checked.
  if (!text || !text->view().starts_with(kPrefix) || text->size() <= kPrefix.size()) return std::nullopt;
  return std::string(text->view().substr(kPrefix.size()));
}

// None covers a missing, unreadable or malformed manifest alike, and skill_state() takes each of
// these as a skill that isn't ours.
std::optional<std::string> recorded_hash(const fs::path& folder) {
  auto bytes = read_file_up_to(folder / kManifestName, 1u << 20);
  if (!bytes) return std::nullopt;
  return recorded_hash_of(*bytes);
}

// Takes the bare hash and adds the "sha256:" prefix that recorded_hash_of() requires and strips.
// Passing installed_at instead of using the clock makes the text repeatable.
std::string manifest(std::string_view hash, const fs::path& source, const std::optional<std::string>& installed_at) {
  const std::string when = installed_at ? *installed_at : Date::now().iso8601();
  const std::string note = fmt::format(
      "Written by {} (Settings > Integrations). If you edit this skill, the next install leaves it alone (or "
      "keeps it aside with Replace).",
      kProductName);
  return fmt::format(
      "{{\n  \"name\": \"{}\",\n  \"hash\": \"sha256:{}\",\n  \"engine\": {},\n  \"source\": {},\n"
      "  \"installedAt\": \"{}\",\n  \"note\": {}\n}}\n",
      kSkillName, hash, json_string(fmt::format("{} {}", kToolName, kAppVersion)), json_string(path_text(source)), when,
      json_string(note));
}

// No grant means forgetting the recorded one; a failure to remove the file is ignored, so that
// case always succeeds.
Result<void, std::string> record_connection(const std::optional<format::Uuid>& grant, const Paths& paths) {
  const fs::path file = paths.connection_record();
  if (!grant) {
    std::error_code ignored;
    fs::remove(file, ignored);
    return {};
  }
  std::error_code ec;
  fs::create_directories(paths.engine_home, ec);
  if (ec) return unexpected(ec.message());
  const std::string text = to_compact(Json(Object::from_members({{"connection", Json(grant->text())}})));
  if (auto written = write_atomically(text, file); !written) return unexpected(written.error().message());
  return {};
}

std::optional<std::string> recorded_connection_of(std::string_view bytes) {
  const auto object = parse_object(bytes);
  if (!object) return std::nullopt;
  const Json* value = object->as_object()->find("connection");
  const auto* text = value ? value->as_string() : nullptr;
  if (!text || !format::Uuid::parse(*text)) return std::nullopt;
  // Lowercased so that an id written in capitals compares equal to the same id in lower case.
  return ascii_lowered(*text);
}

std::optional<std::string> recorded_connection(const Paths& paths) {
  auto bytes = read_file_up_to(paths.connection_record(), 1u << 16);
  if (!bytes) return std::nullopt;
  return recorded_connection_of(*bytes);
}

// Only an unreadable installed tool is Missing. When the shipped one can't be read there is
// nothing to match, so the installed one counts as Outdated.
CliState cli_state(const Paths& paths) {
  const auto installed = file_digest(paths.installed_cli());
  if (!installed) return CliState::Missing;
  const auto shipped = file_digest(paths.cli_source);
  return shipped && *shipped == *installed ? CliState::Current : CliState::Outdated;
}

SkillState skill_state(const Paths& paths) {
  const fs::path target = paths.skill_target();
  std::error_code ec;
  // Looks at the name itself without following it: a link leading nowhere still occupies the place
  // and ends up Foreign, not Missing.
  const fs::file_status own = fs::symlink_status(target, ec);
  if (ec || own.type() == fs::file_type::not_found) return SkillState::Missing;
  const auto recorded = recorded_hash(target);
  if (!recorded) return SkillState::Foreign;
  const auto installed = skill_hash(target);
  // Compared with its own manifest first, so the person's edits are noticed before any newer
  // shipped version is considered. A folder that can't be hashed, such as one emptied down to its
  // manifest, also counts as Changed.
  if (!installed || *installed != *recorded) return SkillState::Changed;
  // An empty source becomes an error, so an unedited skill with nothing shipped to compare it with
  // is Outdated.
  const auto shipped = paths.skill_source.empty() ? Result<std::string, std::string>(unexpected(std::string()))
                                                  : skill_hash(paths.skill_source);
  return shipped && *shipped == *recorded ? SkillState::Current : SkillState::Outdated;
}

// An absent or malformed config, or one without our entry, gives the default state, Missing. An
// entry that differs in command, arguments or environment is Other and carries the command found.
ServerState server_state_of(std::string_view config, std::string_view command,
                            const std::vector<std::string>& arguments, EnvPairs env) {
  const auto object = parse_object(config);
  if (!object) return {};
  const Json* servers = object->as_object()->find("mcpServers");
  if (!servers || !servers->is_object()) return {};
  const Json* entry = servers->as_object()->find(kServerName);
  if (!entry || !entry->is_object()) return {};
  const Object& fields = *entry->as_object();
  const Json* command_value = fields.find("command");
  const std::string found = command_value && command_value->is_string() ? *command_value->as_string() : std::string();
  if (found != command) return {ServerState::Kind::Other, found};
  std::vector<std::string> found_arguments;
  if (const Json* args = fields.find("args"); args && args->is_array()) {
    for (const Json& a : *args->as_array()) {
      if (a.is_string()) found_arguments.push_back(*a.as_string());
    }
  }
  EnvPairs found_env;
  if (const Json* values = fields.find("env"); values && values->is_object()) {
    for (const Member& m : *values->as_object()) {
      if (m.value.is_string()) found_env.emplace_back(m.key, *m.value.as_string());
    }
  }
  // The order of environment entries has no meaning, so both sides are sorted before comparing;
  // the arguments must match in order.
  std::ranges::stable_sort(found_env, {}, &std::pair<std::string, std::string>::first);
  std::ranges::sort(env);
  if (found_arguments == arguments && found_env == env) return {ServerState::Kind::Current, {}};
  return {ServerState::Kind::Other, found};
}

ServerState server_state(const Paths& paths, const std::vector<std::string>& arguments, const EnvPairs& env) {
  auto bytes = read_file_within(paths.claude_config(), kMostConfigBytes, LinkAtName::follow);
  if (!bytes) return {};
  return server_state_of(*bytes, path_text(paths.installed_cli()), arguments, env);
}

// The server entry is judged against the connection file passed in, while s.connection is what the
// record on disk says; the two may differ. claude itself isn't run.
Status status(const Paths& paths, const std::optional<fs::path>& connection_file) {
  Status s;
  s.cli = cli_state(paths);
  s.skill = skill_state(paths);
  s.server = server_state(paths, server_arguments(connection_file), server_env(paths));
  s.claude_found = paths.claude.has_value();
  s.connection = recorded_connection(paths);
  return s;
}

std::string Status::describe() const {
  const bool all_current =
      cli == CliState::Current && skill == SkillState::Current && server.kind == ServerState::Kind::Current;
  const bool all_missing =
      cli == CliState::Missing && skill == SkillState::Missing && server.kind == ServerState::Kind::Missing;
  // Indexed by the enum's numeric value, so each table must list its words in the order of the
  // enumerators.
  constexpr std::string_view kCli[] = {"missing", "current", "outdated"};
  constexpr std::string_view kSkill[] = {"missing", "current", "outdated", "changed", "foreign"};
  constexpr std::string_view kServer[] = {"missing", "current", "other"};
  // Any mix gives "out-of-date", for example a current tool with a missing skill. Whether claude
  // was found doesn't affect this first word.
  return fmt::format("{} cli={} skill={} server={} claude={}",
                     all_current   ? "installed"
                     : all_missing ? "missing"
                                   : "out-of-date",
                     kCli[static_cast<int>(cli)], kSkill[static_cast<int>(skill)],
                     kServer[static_cast<int>(server.kind)], claude_found ? "found" : "missing");
}

// Goes by name alone: Engine_Speech.bundle qualifies, Engine_SpeechTests.bundle doesn't.
bool is_engine_bundle(const fs::path& path) {
  const std::string name = path_text(path.filename());
  return name.starts_with("Engine_") && name.ends_with(".bundle") && !name.ends_with("Tests.bundle");
}

std::vector<std::string> server_arguments(const std::optional<fs::path>& connection_file) {
  if (!connection_file) return {"mcp"};
  return {"mcp", "--connection", path_text(*connection_file)};
}

// Without a runtime library the expected environment is empty, so an entry that still sets a
// variable no longer counts as Current.
EnvPairs server_env(const Paths& paths) {
  if (!paths.onnx_runtime) return {};
  return {{onnx::kLibraryVariable, path_text(*paths.onnx_runtime)}};
}

// For text that is shown, stored or compared. A name that isn't valid UTF-8 is altered, so the
// result may not open the same file.
std::string path_text(const fs::path& path) { return utf8::lossy(path.native()); }

}  // namespace corvelin::app::agent_access::claude_code
