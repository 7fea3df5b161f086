#pragma once
// Where the Claude Code set-up lives and how each of its three parts is judged: the product's command-line
// tool copied into the shared engine folder, the "nimbrello-edit" skill in Claude Code's skills folder (its
// manifest's content hash tells the app's copy from one the person changed or one that is not ours), and the
// "nimbrello" server entry in ~/.claude.json. Checking never writes and never fails: every unreadable or
// malformed file maps to a state.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "format/values/uuid.h"

namespace corvelin::app::agent_access::claude_code {

inline constexpr std::string_view kToolName = "nimbrello";
inline constexpr std::string_view kSkillName = "nimbrello-edit";
inline constexpr std::string_view kServerName = "nimbrello";
inline constexpr std::string_view kManifestName = ".nimbrello-install.json";
inline constexpr std::string_view kRecordName = "nimbrello-claude-code.json";
inline constexpr std::string_view kNoFiles = "no files in the skill";
inline constexpr std::string_view kLinkLoop = "The skill folder holds a link loop.";
// Deeper folders are refused by the walk, so a tree made to be endless ends.
inline constexpr int kMaxDepth = 64;
// A larger ~/.claude.json reads as holding no server entry.
inline constexpr std::size_t kMostConfigBytes = 64u << 20;

struct Paths {
  std::filesystem::path home;
  std::filesystem::path engine_home;
  std::filesystem::path cli_source;
  std::filesystem::path bundle_folder;
  std::filesystem::path skill_source;  // empty when the build has none
  std::optional<std::filesystem::path> claude;
  std::optional<std::filesystem::path> onnx_runtime;

  // From HOME, the running executable's folder (the tool, the bundles and the skill beside it), CORVELIN_CLI,
  // CORVELIN_ENGINE_HOME, CORVELIN_SKILL_SOURCE and the claude search.
  static Paths current();

  std::filesystem::path skill_target() const;
  std::filesystem::path installed_cli() const;
  std::filesystem::path skills_folder() const;
  std::filesystem::path backups_folder() const;
  std::filesystem::path claude_config() const;
  std::filesystem::path connection_record() const;

  friend bool operator==(const Paths&, const Paths&) = default;
};

// $XDG_DATA_HOME/Scrivala/Engine when XDG_DATA_HOME is set to an absolute path, else
// home/.local/share/Scrivala/Engine.
std::filesystem::path shared_engine_home(const std::filesystem::path& home);

// The places searched for claude, in order: the two variables, each PATH entry, then the usual folders.
std::vector<std::filesystem::path> claude_candidates(const std::filesystem::path& home,
                                                     const std::optional<std::string>& corvelin_claude,
                                                     const std::optional<std::string>& claude_bin,
                                                     const std::optional<std::string>& path);
// The first candidate of this process's environment that is a program.
std::optional<std::filesystem::path> find_claude(const std::filesystem::path& home);

// 64 lower-case hexadecimal digits, or the error's text.
Result<std::string, std::string> file_digest(const std::filesystem::path& file);
// The hash of the names and contents of the folder's files (".DS_Store" and manifests left out), whatever
// order the folder lists them in; or the error's text.
Result<std::string, std::string> skill_hash(const std::filesystem::path& folder);
// The hash the folder's manifest records, or none.
std::optional<std::string> recorded_hash(const std::filesystem::path& folder);
std::optional<std::string> recorded_hash_of(std::string_view manifest_bytes);
// The manifest's text; "installedAt" is now when no text is given.
std::string manifest(std::string_view hash, const std::filesystem::path& source,
                     const std::optional<std::string>& installed_at);

// Writes the record naming the grant, or removes it (errors ignored) for none. The failure is the error's text.
Result<void, std::string> record_connection(const std::optional<format::Uuid>& grant, const Paths& paths);
// The grant id the record names, in lower case; none for anything else.
std::optional<std::string> recorded_connection(const Paths& paths);
std::optional<std::string> recorded_connection_of(std::string_view bytes);

enum class CliState { Missing, Current, Outdated };
enum class SkillState { Missing, Current, Outdated, Changed, Foreign };

struct ServerState {
  enum class Kind { Missing, Current, Other };
  Kind kind = Kind::Missing;
  std::string command;  // the entry's command text, for Other

  friend bool operator==(const ServerState&, const ServerState&) = default;
};

using EnvPairs = std::vector<std::pair<std::string, std::string>>;

CliState cli_state(const Paths& paths);
SkillState skill_state(const Paths& paths);
ServerState server_state(const Paths& paths, const std::vector<std::string>& arguments, const EnvPairs& env);
// The same on the bytes of a ~/.claude.json, with the command the entry should run.
ServerState server_state_of(std::string_view config, std::string_view command,
                            const std::vector<std::string>& arguments, EnvPairs env);

struct Status {
  std::optional<std::string> connection;
  ServerState server;
  bool claude_found = false;
  CliState cli = CliState::Missing;
  SkillState skill = SkillState::Missing;

  // "{summary} cli={} skill={} server={} claude={}".
  std::string describe() const;

  friend bool operator==(const Status&, const Status&) = default;
};

Status status(const Paths& paths, const std::optional<std::filesystem::path>& connection_file);

bool is_engine_bundle(const std::filesystem::path& path);
std::vector<std::string> server_arguments(const std::optional<std::filesystem::path>& connection_file);
EnvPairs server_env(const Paths& paths);
std::string path_text(const std::filesystem::path& path);

}  // namespace corvelin::app::agent_access::claude_code
