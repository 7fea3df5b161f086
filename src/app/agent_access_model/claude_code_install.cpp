/*
 * Installs and removes a command line, a skill folder and a server entry for Claude Code. install
 * tests its preconditions first, then copies the command line with its bundles, then the skill,
 * and last registers the server by running the claude program. Both copies are built in a staging
 * folder on the way to their destination and renamed into place. uninstall takes the parts away
 * again but leaves a skill that was edited or came from elsewhere. Failures travel back as Failure
 * values, whose message turns kind and detail into a sentence.
 */
#include "app/agent_access_model/claude_code_install.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "app/agent_model/locate.h"
#include "app/shell/model/product_name.h"
#include "core/files/file_descriptor.h"
#include "core/ids/random.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/time/date.h"
#include "format/values/uuid.h"

extern char** environ;

namespace corvelin::app::agent_access::claude_code {
namespace {

namespace fs = std::filesystem;
using Kind = Failure::Kind;

constexpr std::chrono::milliseconds kPoll{50};
constexpr int kNameTries = 16;

std::string error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The last `count` characters of valid UTF-8 text.
std::string tail(const std::string& text, std::size_t count) {
  std::size_t at = text.size();
  // Each turn steps back over one character, skipping UTF-8 continuation bytes (10xxxxxx). For
  // "aéb", 4 bytes, and a count of 2, at goes from 4 to 3, then past 2 to 1, giving "éb". Shorter
  // text is returned whole.
  for (std::size_t taken = 0; at > 0 && taken < count; ++taken) {
    --at;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  }
  return text.substr(at);
}

void remove_all_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

bool exists_following(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// As the hash walk: links followed, the folders on the way down remembered so a link back up stops the copy.
Result<void, Failure> copy_walk(const fs::path& from, const fs::path& to,
                                std::vector<std::pair<dev_t, ino_t>>& ancestors, int depth) {
  // stat, not lstat: a linked file or folder is copied as the content it points to.
  struct stat info {};
  if (::stat(from.c_str(), &info) != 0) return unexpected(io(error_text(errno)));
  std::error_code ec;
  if (S_ISREG(info.st_mode)) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return unexpected(io(ec.message()));
    return {};
  }
  // Tested after the file branch, so only folders count; the root is depth 0 and a folder at
  // exactly kMaxDepth still passes.
  if (depth > kMaxDepth)
    return unexpected(io(fmt::format("The skill folder nests more than {} folders deep.", kMaxDepth)));
  // Device and inode identify a folder whatever path led to it. Only the folders above are
  // compared, so two sibling links to the same folder are both copied.
  const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
  if (std::ranges::find(ancestors, id) != ancestors.end()) return unexpected(io(std::string(kLinkLoop)));
  fs::create_directories(to, ec);
  if (ec) return unexpected(io(ec.message()));
  fs::directory_iterator it(from, ec);
  if (ec) return unexpected(io(ec.message()));
  ancestors.push_back(id);
  Result<void, Failure> result;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path entry = it->path();
    result = copy_walk(entry, to / entry.filename(), ancestors, depth + 1);
    if (!result) break;
  }
  ancestors.pop_back();
  return result;
}

std::vector<fs::path> bundles_in(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_engine_bundle(it->path())) out.push_back(it->path());
  }
  return out;
}

// Everything is copied into staging before anything installed is touched, so a failed copy leaves
// the old files as they were. staging must be a direct child of bin: bin is taken from its parent,
// and the renames need one file system.
Result<void, Failure> install_cli_into(const Paths& paths, const fs::path& staging) {
  const fs::path bin = staging.parent_path();
  std::error_code ec;
  fs::copy_file(paths.cli_source, staging / kToolName, fs::copy_options::overwrite_existing, ec);
  if (ec) return unexpected(io(ec.message()));
  const std::vector<fs::path> bundles = bundles_in(paths.bundle_folder);
  for (const fs::path& bundle : bundles) {
    if (auto copied = copy_tree(bundle, staging / bundle.filename()); !copied) return copied;
  }
  for (const fs::path& bundle : bundles) {
    const fs::path target = bin / bundle.filename();
    if (exists_following(target)) {
      // rename can't put a folder over one that has content, so the old bundle goes first.
      fs::remove_all(target, ec);
      if (ec) return unexpected(io(ec.message()));
    }
    fs::rename(staging / bundle.filename(), target, ec);
    if (ec) return unexpected(io(ec.message()));
  }
  // The tool is swapped last, when its bundles are in place; renaming over a file replaces it in
  // one step.
  fs::rename(staging / kToolName, bin / kToolName, ec);
  if (ec) return unexpected(io(ec.message()));
  return {};
}

// The program's own folder comes first and the inherited PATH last: /a/claude gets /a, the four
// fixed folders, then ours. A PATH that isn't valid UTF-8 is dropped whole.
std::string search_path(const fs::path& program) {
  std::string out = path_text(program.parent_path());
  out += ":/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";
  if (const char* own = std::getenv("PATH"); own && utf8::is_valid(own)) {
    out += ':';
    out += own;
  }
  return out;
}

std::vector<std::string> child_environment(const fs::path& program, const fs::path& home) {
  std::map<std::string, std::string> values;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    // Splits at the first equals sign, so A=b=c gives A the value b=c; an entry without one is
    // skipped.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    values[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
  }
  values["HOME"] = home.native();
  values["USERPROFILE"] = home.native();
  values["PATH"] = search_path(program);
  // CLAUDE_CONFIG_DIR would send claude to settings outside the given home; the other two carry
  // over from a surrounding Claude Code session.
  for (const char* name : {"CLAUDECODE", "CLAUDE_CODE_ENTRYPOINT", "CLAUDE_CONFIG_DIR"}) values.erase(name);
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const auto& [name, value] : values) out.push_back(name + "=" + value);
  return out;
}

// A new file of our own, never one that was there: a clash takes a new number.
Result<std::pair<fs::path, FileDescriptor>, Failure> output_file() {
  const fs::path folder = [] {
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : p;
  }();
  int error = 0;
  for (int i = 0; i < kNameTries; ++i) {
    const fs::path file = folder / fmt::format("nimbrello-claude-{}-{}.out", ::getpid(), random_u64());
    // O_EXCL makes creation fail if the name exists, even as a link, and mode 0600 keeps the
    // output to this user. Only EEXIST earns another number. Removing the file is up to the
    // caller.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return std::pair{file, FileDescriptor(fd)};
    error = errno;
    if (error != EEXIST) break;
  }
  return unexpected(io(error_text(error)));
}

std::string read_output(const FileDescriptor& fd) {
  std::string out;
  char buffer[65536];
  off_t at = 0;
  while (true) {
    const ssize_t got = ::pread(fd.get(), buffer, sizeof buffer, at);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return utf8::lossy(out);
}

}  // namespace

// detail holds a path for the two skill cases, the program's output for ServerRefused and the
// error text for Io; the other kinds ignore it.
std::string Failure::message() const {
  switch (kind) {
    case Kind::NotInstalled: return "Claude Code isn't installed on this computer. Install it, then try again.";
    case Kind::NoCommandLine:
      return fmt::format("This build has no {} command line. Reinstall {}.", kToolName, kProductName);
    case Kind::NoSkill: return fmt::format("This build has no {} skill. Reinstall {}.", kSkillName, kProductName);
    case Kind::SkillChanged:
      return fmt::format(
          "You changed the {} skill in {} since it was installed, so it was left alone. Choose Replace to keep yours "
          "aside and install the current one.",
          kSkillName, detail);
    case Kind::SkillForeign:
      return fmt::format(
          "{} wasn't installed by {}, so it was left alone. Choose Replace to keep it aside and install the current "
          "one.",
          detail, kProductName);
    case Kind::ServerRefused: return fmt::format("Claude Code didn't accept the server: {}", detail);
    case Kind::TimedOut: return "Claude Code took too long to answer. Try again.";
    case Kind::Io: return fmt::format("The install couldn't finish: {}", detail);
  }
  return {};
}

Failure io(std::string text) { return {Kind::Io, std::move(text)}; }

// An existing destination is merged into, not cleared: files of the same name are overwritten and
// others stay. A failure leaves what was copied so far, which is why the callers here copy into
// staging.
Result<void, Failure> copy_tree(const fs::path& from, const fs::path& to) {
  std::vector<std::pair<dev_t, ino_t>> ancestors;
  return copy_walk(from, to, ancestors, 0);
}

Result<void, Failure> install_cli(const Paths& paths) {
  const fs::path bin = paths.engine_home / "bin";
  std::error_code ec;
  fs::create_directories(bin, ec);
  if (ec) return unexpected(io(ec.message()));
  const fs::path staging = bin / (".installing-" + ascii_lowered(format::Uuid::new_v4().text()));
  fs::create_directory(staging, ec);
  if (ec) return unexpected(io(ec.message()));
  auto result = install_cli_into(paths, staging);
  // Runs on success and failure alike, so a failed install doesn't leave its partial copy in bin.
  remove_all_quietly(staging);
  return result;
}

// before is the state the caller read earlier and decides the fate of the folder there now: a
// matching Current one is kept, a Changed or Foreign one moves to the backups, an Outdated one is
// replaced.
Result<void, Failure> install_skill(const Paths& paths, SkillState before) {
  const auto hash = skill_hash(paths.skill_source);
  if (!hash) return unexpected(io(hash.error()));
  const fs::path target = paths.skill_target();
  if (before == SkillState::Current && recorded_hash(target) == *hash) return {};
  std::error_code ec;
  if (before == SkillState::Changed || before == SkillState::Foreign) {
    const fs::path backups = paths.backups_folder();
    fs::create_directories(backups, ec);
    if (ec) return unexpected(io(ec.message()));
    std::string stamp = Date::now().iso8601();
    // The stamp becomes part of a folder name, so its colons go: 10:20:30 turns into 102030.
    std::erase(stamp, ':');
    fs::rename(target, backups / fmt::format("{} {}", kSkillName, stamp), ec);
    if (ec) return unexpected(io(ec.message()));
  }
  const fs::path skills = target.parent_path();
  fs::create_directories(skills, ec);
  if (ec) return unexpected(io(ec.message()));
  const fs::path staging = skills / fmt::format("{}.installing", kSkillName);
  // The fixed name may hold remains of a run that failed, and copy_tree would merge into them.
  remove_all_quietly(staging);
  if (auto copied = copy_tree(paths.skill_source, staging); !copied) return copied;
  // A manifest brought along from the source is dropped; the new one, with the source's hash, is
  // written before the swap, so the new folder arrives with it.
  fs::remove(staging / kManifestName, ec);
  const std::string text = manifest(*hash, paths.skill_source, std::nullopt);
  {
    const int fd =
        ::open((staging / kManifestName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return unexpected(io(error_text(errno)));
    FileDescriptor file(fd);
    std::string_view rest = text;
    // write may take only part: of 500 bytes, 300 written leaves 200 for the next turn. A result
    // of 0 sets no error, so it is reported as ENOSPC.
    while (!rest.empty()) {
      const ssize_t wrote = ::write(file.get(), rest.data(), rest.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return unexpected(io(error_text(wrote < 0 ? errno : ENOSPC)));
      rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
  }
  // The old folder goes only once its replacement is complete. An error here is ignored, but a
  // folder still in the way makes the rename fail.
  remove_all_quietly(target);
  fs::rename(staging, target, ec);
  if (ec) return unexpected(io(ec.message()));
  return {};
}

// The checks up to the skill state change nothing on disk, so those refusals leave an existing
// setup as it was. replace matters only for a Changed or Foreign skill. Past the checks there is
// no rollback: if claude refuses the server, the command line and skill stay.
Result<void, Failure> install(const Paths& paths, const std::optional<fs::path>& connection_file, bool replace) {
  if (!paths.claude) return unexpected(Failure{Kind::NotInstalled, {}});
  if (!agent::locate::is_program(paths.cli_source) || ::access(paths.cli_source.c_str(), R_OK) != 0) {
    return unexpected(Failure{Kind::NoCommandLine, {}});
  }
  if (paths.skill_source.empty() || !skill_hash(paths.skill_source)) return unexpected(Failure{Kind::NoSkill, {}});
  const SkillState state = skill_state(paths);
  if (!replace && state == SkillState::Changed) {
    return unexpected(Failure{Kind::SkillChanged, path_text(paths.skill_target())});
  }
  if (!replace && state == SkillState::Foreign) {
    return unexpected(Failure{Kind::SkillForeign, path_text(paths.skill_target())});
  }
  if (auto cli = install_cli(paths); !cli) return cli;
  if (auto skill = install_skill(paths, state); !skill) return skill;
  (void)run(*paths.claude, {"mcp", "remove", "--scope", "user", std::string(kServerName)}, paths.home);
  // The old entry is removed first so that add doesn't meet the same name; that result is dropped,
  // since a first install has nothing to remove.
  std::vector<std::string> add{"mcp", "add", "--scope", "user", std::string(kServerName)};
  for (const auto& [name, value] : server_env(paths)) {
    add.emplace_back("-e");
    add.push_back(name + "=" + value);
  }
  // Ends claude's own options, so the server's arguments after it aren't read as claude's.
  add.emplace_back("--");
  add.push_back(path_text(paths.installed_cli()));
  for (std::string& a : server_arguments(connection_file)) add.push_back(std::move(a));
  if (auto added = run(*paths.claude, add, paths.home); !added) return unexpected(std::move(added.error()));
  return {};
}

// Returns the state of a skill left in place, Changed or Foreign, or nothing if none was left. A
// skill folder that can't be deleted ends the call before the server entry or command line is
// touched; later steps ignore their errors.
Result<std::optional<SkillState>, Failure> uninstall(const Paths& paths) {
  std::optional<SkillState> left;
  const SkillState state = skill_state(paths);
  if (state == SkillState::Current || state == SkillState::Outdated) {
    std::error_code ec;
    fs::remove_all(paths.skill_target(), ec);
    if (ec) return unexpected(io(ec.message()));
  } else if (state == SkillState::Changed || state == SkillState::Foreign) {
    left = state;
  }
  if (paths.claude)
    (void)run(*paths.claude, {"mcp", "remove", "--scope", "user", std::string(kServerName)}, paths.home);
  std::error_code ignored;
  fs::remove(paths.installed_cli(), ignored);
  const fs::path bin = paths.engine_home / "bin";
  if (!exists_following(bin / "sv-engine")) {
    for (const fs::path& bundle : bundles_in(bin)) remove_all_quietly(bundle);
  }
  std::error_code ec;
  if (fs::is_empty(bin, ec) && !ec) fs::remove(bin, ignored);
  (void)record_connection(std::nullopt, paths);
  return left;
}

// Returns the program's trimmed output if it exits with 0. Output goes to a file, not a pipe, so a
// talkative child can't block on a full pipe, nor can a grandchild holding the output open delay
// the read. Once made, the file is unlinked on every way out.
Result<std::string, Failure> run(const fs::path& program, const std::vector<std::string>& arguments,
                                 const fs::path& home, std::chrono::milliseconds limit) {
  auto made = output_file();
  if (!made) return unexpected(std::move(made.error()));
  auto [file, writer] = std::move(*made);
  const int read_fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (read_fd < 0) {
    const int error = errno;
    ::unlink(file.c_str());
    return unexpected(io(error_text(error)));
  }
  FileDescriptor reader(read_fd);
  const auto drop_file = [&file] { ::unlink(file.c_str()); };

  std::vector<std::string> argv_text{program.native()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  // These point into argv_text, and envp into env_text, so neither may change before the spawn.
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(program, home);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // With no input, a child that asks a question reads end of file instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writer.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, writer.get(), 2);
  if (!home.empty()) posix_spawn_file_actions_addchdir_np(&actions, home.c_str());
  // Ignored signals and the signal mask survive exec, so SIGPIPE is put back to its default and
  // the mask emptied for the child.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Makes the child leader of a new group whose id is its pid, which lets kill(-pid) reach its
  // descendants in that group too.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  writer = FileDescriptor(-1);
  if (started != 0) {
    drop_file();
    return unexpected(io(error_text(started)));
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int wait_status = 0;
    // Polled before the deadline test, so a child that has just finished counts as finished even
    // when time is up.
    const pid_t ended = ::waitpid(pid, &wait_status, WNOHANG);
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) {
      const int error = errno;
      ::kill(-pid, SIGKILL);
      drop_file();
      return unexpected(io(error_text(error)));
    }
    if (ended == pid) {
      const std::string text = trimmed(read_output(reader));
      drop_file();
      // Death by a signal is treated like a non-zero exit: both become a refusal.
      if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) return text;
      return unexpected(Failure{Kind::ServerRefused, tail(text, kRefusalTail)});
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      // Collects the killed child, which would otherwise stay as a zombie; an interrupted wait is
      // repeated.
      while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
      }
      drop_file();
      return unexpected(Failure{Kind::TimedOut, {}});
    }
    // Sleeps no longer than the limit: with 10 ms it asks for 10, not 50.
    std::this_thread::sleep_for(std::min(kPoll, limit));
  }
}

}  // namespace corvelin::app::agent_access::claude_code
