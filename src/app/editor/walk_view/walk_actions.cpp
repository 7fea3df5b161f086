/*
 * Starts programs outside this process and finds the paths that needs. open_settings_pane hands a
 * pane to the caller's launcher, or else looks the settings program up on PATH and passes it to
 * start_detached, which returns as soon as the child runs. Errors come back as text for the caller
 * to log or show.
 */
#include "app/editor/walk_view/walk_actions.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "app/agent_model/locate.h"

extern char** environ;

namespace corvelin::app::editor {

std::optional<std::filesystem::path> settings_program() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty PATH entry, as in "/usr/bin::/bin", is skipped and not read as the current folder.
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / "gnome-control-center";
    if (agent::locate::is_program(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string_view settings_pane(record::walk::Step step) {
  switch (step) {
    case record::walk::Step::camera: return "camera";
    case record::walk::Step::mic: return "microphone";
    case record::walk::Step::screen: break;
  }
  return "privacy";
}

Result<void, std::string> open_settings_pane(const std::optional<SettingsLauncher>& launcher, std::string_view pane) {
  if (launcher) return (*launcher)(pane);
  const std::optional<std::filesystem::path> program = settings_program();
  if (!program) return unexpected(std::string("No settings program found"));
  return start_detached(program->string(), {std::string(pane)});
}

Result<void, std::string> start_detached(const std::string& program, const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers lead into the strings of words, so that list must be complete before they are
  // taken and must outlive the spawn.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp returns the error number itself, so errno isn't consulted.
  const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return unexpected(std::string(std::strerror(failed)));
  try {
    std::thread([pid] {
      int status = 0;
      // Waiting collects the child's exit status so it doesn't stay a zombie; a wait broken by a
      // signal is taken up again.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread to wait for it the child is reaped by whoever outlives it.
  }
  return {};
}

std::filesystem::path bundle_of(const std::filesystem::path& executable) {
  for (std::filesystem::path at = executable; !at.empty(); at = at.parent_path()) {
    std::string extension = at.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".app") return at;
    // The root is its own parent, so the climb stops here. "/opt/Thing.APP/bin/thing" gives
    // "/opt/Thing.APP".
    if (at == at.parent_path()) break;
  }
  return executable;
}

}  // namespace corvelin::app::editor
