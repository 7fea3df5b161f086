/*
 * Runs a program as a child process, gathering its standard error through a pipe until that ends
 * or time runs out, and makes throwaway home folders with an environment to run it in. The two
 * halves meet only in the environment map: a caller takes it from a `HeadlessHome`, may change it,
 * and passes it to `run_program`. The home must outlive the run, because its destructor deletes
 * the folders the variables name.
 */
#include "app/shell/testing/app_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "core/testing/fonts_config.h"

namespace corvelin::app::testing {

Finished run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment, int timeout_seconds, const OnLine& on_line,
                     const std::filesystem::path& working_folder) {
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_text;
  for (const auto& [name, value] : environment) env_text.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  // The pointers lead into the strings' own storage, so they are taken only once both text vectors
  // are complete; growing a vector afterwards could move short strings. Doing this before `fork`
  // also spares the child any allocation.
  for (std::string& a : argv_text) argv.push_back(a.data());
  for (std::string& e : env_text) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  int pipe_ends[2];
  // Close-on-exec keeps the pipe's own descriptors out of the started program, while the copy
  // `dup2` makes on standard error stays open.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(pipe_ends[1], STDERR_FILENO);
    // The folder changes before `execve`, so a relative program path is looked up from
    // `working_folder`. A failure of either ends as status 127, through `_exit` so that the
    // parent's exit handlers and buffered output don't run in the child.
    if (!working_folder.empty() && chdir(working_folder.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held this end, `read` would never report the end of the output.
  close(pipe_ends[1]);
  Finished finished;
  if (pid < 0) {
    close(pipe_ends[0]);
    return finished;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  bool killed = false;
  char buffer[4096];
  std::size_t heard = 0;  // how much of the collected text went to `on_line`
  // Passes on lines not yet told. After "ab\ncd" it tells "ab" and `heard` is 3; when "e\n"
  // follows, it tells "cde" and `heard` is 7. With `all`, an unended rest goes out as well.
  const auto tell_lines = [&](bool all) {
    if (!on_line) return;
    for (std::size_t end; (end = finished.error.find('\n', heard)) != std::string::npos; heard = end + 1) {
      on_line(std::string_view(finished.error).substr(heard, end - heard));
    }
    if (all && heard < finished.error.size()) on_line(std::string_view(finished.error).substr(heard));
  };
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd wanted{pipe_ends[0], POLLIN, 0};
    // Covers both a timeout and an interrupting signal; the loop's start then decides whether any
    // time is left.
    if (poll(&wanted, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    if (got <= 0) break;
    finished.error.append(buffer, static_cast<std::size_t>(got));
    tell_lines(false);
  }
  tell_lines(true);
  close(pipe_ends[0]);
  int status = 0;
  // Needed after a kill too, or the child would stay behind as a zombie.
  waitpid(pid, &status, 0);
  if (!killed && WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  return finished;
}

HeadlessHome::HeadlessHome() {
  static int counter = 0;
  std::error_code ignored;
  // The process id separates test programs running at once, and the counter separates homes within
  // one. A folder left under the same name by an earlier process is cleared first.
  root_ = std::filesystem::temp_directory_path(ignored) /
          ("corvelin-app-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  std::filesystem::remove_all(root_, ignored);
  for (const char* folder : {"home/.config", "home/.local/share", "home/.cache", "run"}) {
    std::filesystem::create_directories(root_ / folder, ignored);
  }
  // The XDG rules want the runtime folder open to its owner alone, whatever the umask gave it.
  chmod((root_ / "run").c_str(), 0700);
  checkout::install_decoy_font(root_ / "system-fonts");
}

HeadlessHome::~HeadlessHome() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::map<std::string, std::string> HeadlessHome::environment() const {
  // Starts from nothing rather than from this process's environment, so a display or session bus
  // set here doesn't reach the child.
  std::map<std::string, std::string> environment{
      {"HOME", (root_ / "home").string()},
      {"XDG_CONFIG_HOME", (root_ / "home/.config").string()},
      {"XDG_DATA_HOME", (root_ / "home/.local/share").string()},
      {"XDG_CACHE_HOME", (root_ / "home/.cache").string()},
      {"XDG_RUNTIME_DIR", (root_ / "run").string()},
      {"QT_QPA_PLATFORM", "offscreen"},
      {"PATH", "/usr/bin:/bin"},
      {"FONTCONFIG_FILE", checkout::fonts_config().string()},
      // The machine's search path holds a decoy font, which the tests' configuration never shows.
      {"FONTCONFIG_PATH", (root_ / "system-fonts").string()},
  };
  // Sanitizer settings travel with the run, so a child's report has the parent's suppressions.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    // An unset variable is left out rather than passed as empty.
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

}  // namespace corvelin::app::testing
