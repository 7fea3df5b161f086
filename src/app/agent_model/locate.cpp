/*
 * Finds an agent's command-line program together with the PATH to run it with, and the product's
 * own command-line tool. Finder::locate asks the login shell for its PATH, merges that with the
 * environment's PATH and the usual folders, and takes the program named by an environment variable
 * or else the first match in those folders. The outcome is kept under a mutex, where found and
 * run_path read it without starting a shell. corvelin_cli needs no shell: it looks at a variable,
 * then around the running executable.
 */
#include "app/agent_model/locate.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "app/agent_model/process.h"
#include "app/agent_model/tool_server.h"
#include "core/files/project_folder.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::agent {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = "__CORVELIN_PATH__";
// A PATH is far shorter than this; output between the markers beyond it is no PATH.
constexpr std::size_t kLongestPath = 1 << 20;

// The pointer leads into the map, so it lasts as long as that entry does. Null means unset; a
// variable set to nothing gives an empty string, which several callers treat as unset too.
const std::string* value_of(const Environment& environment, std::string_view name) {
  const auto found = environment.find(std::string(name));
  return found == environment.end() ? nullptr : &found->second;
}

// stat follows symbolic links, so a link to a regular file counts. Execute permission is not
// looked at.
bool names_regular_file(const std::string& path) {
  struct stat facts {};
  return !path.empty() && ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

// Empty parts are skipped and a repeated folder keeps its first place. For "/a::/b" the parts
// start at 0, 3 and 4; the one at 3 is empty, so /a and /b are added.
void add_parts(std::vector<fs::path>& folders, std::set<fs::path>& seen, std::string_view text) {
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(':', start), text.size());
    if (end > start) {
      fs::path folder = project_folder::path_of_text(text.substr(start, end - start));
      if (seen.insert(folder).second) folders.push_back(std::move(folder));
    }
    start = end + 1;
  }
}

// The account's own shell, from the password database.
std::optional<std::string> account_shell() {
  // sysconf gives -1 when the system states no size, hence the fallback.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_shell ||
      found->pw_shell[0] == '\0')
    return std::nullopt;
  // Copied because pw_shell points into the local buffer.
  return std::string(found->pw_shell);
}

// Finds the text between the first marker and the next one in output that arrives in pieces, holding no more
// of it than it needs: noise before the first marker and after the second is let go as it comes.
class MarkedText {
 public:
  void feed(std::string_view piece) {
    if (done_) return;
    // A marker may begin in what is held and end in the new piece.
    std::size_t from = held_.size() >= kMarker.size() ? held_.size() - kMarker.size() + 1 : 0;
    held_.append(piece);
    if (!opened_) {
      const std::size_t at = held_.find(kMarker, from);
      if (at == std::string::npos) {
        // Keeps the last 16 characters, one fewer than the marker's 17: the longest beginning of a
        // marker that the next piece could still complete.
        if (held_.size() >= kMarker.size()) held_.erase(0, held_.size() - kMarker.size() + 1);
        return;
      }
      held_.erase(0, at + kMarker.size());
      opened_ = true;
      // The erase moved the text to the front, so the old offset no longer fits; the second marker
      // may already be in this same piece.
      from = 0;
    }
    if (const std::size_t at = held_.find(kMarker, from); at != std::string::npos) {
      held_.resize(at);
      done_ = true;
    } else if (held_.size() > kLongestPath) {
      // Clearing opened_ while setting done_ makes text() return nothing, and later pieces are
      // ignored.
      held_.clear();
      done_ = true;
      opened_ = false;
    }
  }

  std::optional<std::string> text() const {
    if (!done_ || !opened_) return std::nullopt;
    const std::string_view trimmed = trim_whitespace_and_newlines(held_);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }

 private:
  std::string held_;
  bool opened_ = false;
  bool done_ = false;
};

}  // namespace

namespace locate {

// The order decides which copy of a program wins: the shell's folders, then the environment's,
// then the usual ones. A folder found in several keeps its earliest place.
std::vector<fs::path> search_path(const std::optional<std::string>& shell_path, const Environment& environment,
                                  const fs::path& home) {
  std::vector<fs::path> folders;
  std::set<fs::path> seen;
  if (shell_path) add_parts(folders, seen, *shell_path);
  const std::string* path = value_of(environment, "PATH");
  if (!path) path = value_of(environment, "Path");
  if (path) add_parts(folders, seen, *path);
  for (fs::path& folder : usual_folders(home))
    if (seen.insert(folder).second) folders.push_back(std::move(folder));
  return folders;
}

std::vector<fs::path> usual_folders(const fs::path& home) {
  return {home / ".local" / "bin",
          home / ".claude" / "local",
          "/opt/homebrew/bin",
          "/usr/local/bin",
          home / ".npm-global" / "bin",
          home / ".bun" / "bin",
          home / ".volta" / "bin",
          "/usr/bin",
          "/bin",
          "/usr/sbin",
          "/sbin"};
}

std::optional<fs::path> find_program(const std::vector<fs::path>& folders, std::string_view program) {
  for (const fs::path& folder : folders) {
    fs::path candidate = folder / project_folder::path_of_text(program);
    if (!is_program(candidate)) continue;
    if (std::optional<fs::path> real = real_exe_behind_shim(candidate)) return real;
    return candidate;
  }
  return std::nullopt;
}

bool is_program(const fs::path& path) { return av::ffmpeg::is_executable_file(path); }

std::optional<fs::path> real_exe_behind_shim(const fs::path& path) {
  const std::string extension = path.extension().string();
  // Covers a missing extension and a lone dot; substr(1) on an empty string would throw.
  if (extension.size() < 2) return std::nullopt;
  const std::string_view kind = std::string_view(extension).substr(1);
  if (!case_insensitive_eq(kind, "cmd") && !case_insensitive_eq(kind, "bat")) return std::nullopt;
  if (!case_insensitive_eq(path.stem().string(), "claude")) return std::nullopt;
  fs::path real = path.parent_path() / "node_modules" / "@anthropic-ai" / "claude-code" / "bin" / "claude.exe";
  if (!is_program(real)) return std::nullopt;
  return real;
}

std::string join_path(const std::vector<fs::path>& folders) {
  std::string joined;
  for (const fs::path& folder : folders) {
    if (!joined.empty()) joined += ':';
    joined += utf8::lossy(folder.string());
  }
  return joined;
}

std::optional<std::string> login_shell_path(const Environment& environment, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string shell;
  if (const std::string* chosen = value_of(environment, "SHELL"); chosen && !chosen->empty())
    shell = *chosen;
  else
    shell = account_shell().value_or("/bin/sh");
  const std::string marker(kMarker);
  av::ChildStreams streams{.input = false, .error = false, .own_group = true, .discard_error = true};
  streams.environment = environment;
  // An interactive login shell reads the person's start-up files, which may set PATH but may also
  // print text of their own. The markers separate the two: from "hello", marker, "/a:/b", marker,
  // only /a:/b is kept.
  auto child = av::ChildProcess::spawn(shell, {"-ilc", "printf " + marker + "; printenv PATH; printf " + marker},
                                       std::move(streams));
  if (!child) return std::nullopt;
  MarkedText text;
  const int output = child->output().get();
  // Output counts only once it has ended: a shell still writing at the limit gives nothing.
  if (!process::read_until({&output, 1}, deadline, [&](std::size_t, std::string_view piece) { text.feed(piece); })) {
    // The kill comes before the wait, which could otherwise last as long as the shell does.
    child->kill_group();
    (void)child->wait_status();
    return std::nullopt;
  }
  (void)process::wait_until(*child, deadline);
  return text.text();
}

std::optional<std::string> corvelin_cli(const Environment& environment) {
  std::error_code failed;
  fs::path executable = fs::read_symlink("/proc/self/exe", failed);
  return corvelin_cli(environment, failed ? std::nullopt : std::optional(std::move(executable)));
}

std::optional<std::string> corvelin_cli(const Environment& environment, const std::optional<fs::path>& executable) {
  // A path set by the variable is returned as given, without checking that it exists.
  if (const std::string* chosen = value_of(environment, tool_server::kProgramVariable); chosen && !chosen->empty())
    return *chosen;
  if (!executable || !executable->has_parent_path()) return std::nullopt;
  const fs::path folder = executable->parent_path();
  // Both places are tried for the current name before the older one. For /opt/x/bin/app these are
  // /opt/x/Helpers and then /opt/x/bin.
  for (std::string_view name : {tool_server::kProgram, tool_server::kOlderProgram})
    for (const fs::path& candidate : {folder.parent_path() / "Helpers" / name, folder / name})
      if (is_program(candidate)) return project_folder::path_string(candidate);
  return std::nullopt;
}

}  // namespace locate

Finder::Finder(std::string home, std::string program, std::string variable, Environment environment,
               std::chrono::milliseconds shell_limit)
    : home_(std::move(home)),
      program_(std::move(program)),
      variable_(std::move(variable)),
      environment_(std::move(environment)),
      shell_limit_(shell_limit) {}

std::optional<Found> Finder::locate() const {
  // A cached program is reused only while its file still exists; otherwise the search starts
  // afresh.
  if (std::optional<Found> cached = found(); cached && names_regular_file(cached->program)) return cached;
  // May take up to the shell limit or longer, so the mutex is not held here and found() need not
  // wait. Two callers may search at once; the last to finish sets the cache.
  const std::optional<std::string> shell_path = locate::login_shell_path(environment_, shell_limit_);
  const std::vector<fs::path> folders = locate::search_path(shell_path, environment_, home_);
  std::optional<std::string> program;
  // A variable that is set but names no regular file ends the search with nothing, without falling
  // back to the folders.
  if (const std::string* chosen = value_of(environment_, variable_); chosen && !chosen->empty()) {
    if (names_regular_file(*chosen)) program = *chosen;
  } else if (std::optional<fs::path> path = locate::find_program(folders, program_)) {
    program = path->string();
  }
  std::optional<Found> result;
  if (program) result = Found{std::move(*program), locate::join_path(folders)};
  std::lock_guard lock(mutex_);
  // A failed search is stored too, clearing an older find.
  found_ = result;
  return result;
}

std::optional<Found> Finder::found() const {
  std::lock_guard lock(mutex_);
  return found_;
}

// Does not search: until locate has succeeded it gives the environment's PATH, or an empty string
// if there is none.
std::string Finder::run_path() const {
  if (std::optional<Found> cached = found()) return cached->path;
  const std::string* path = value_of(environment_, "PATH");
  return path ? *path : std::string();
}

}  // namespace corvelin::app::agent
