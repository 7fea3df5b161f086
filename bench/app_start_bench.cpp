// corvelin-app from its start to its first frame and quit (--quit-after 0, headless on the offscreen
// platform), against the yardstick: a minimal Qt 6 program that opens one window, draws one frame and
// quits. Both run in each iteration, one after the other, in a fresh home without a session bus; the
// ratio of their total times is the figure (goal: at most 1.5).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the program to its end; its wall time in seconds, or a negative number when it failed.
double timed_run(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (std::string& a : argv_text) argv.push_back(a.data());
  std::vector<std::string> env_text = environment;
  for (std::string& e : env_text) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void AppStartToFirstFrameAndQuit(benchmark::State& state) {
  std::error_code ignored;
  const fs::path home = fs::temp_directory_path(ignored) / ("corvelin-app-start-" + std::to_string(getpid()));
  fs::create_directories(home / "run", ignored);
  fs::permissions(home / "run", fs::perms::owner_all, ignored);
  const std::vector<std::string> environment{"HOME=" + home.string(),
                                             "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                             "XDG_DATA_HOME=" + (home / "data").string(),
                                             "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                             "QT_QPA_PLATFORM=offscreen",
                                             "PATH=/usr/bin:/bin"};
  double app_total = 0, yardstick_total = 0;
  for (auto _ : state) {
    const double app = timed_run(CORVELIN_APP_PROGRAM, {"--quit-after", "0"}, environment);
    const double yardstick = timed_run(CORVELIN_APP_START_YARDSTICK, {}, environment);
    if (app < 0 || yardstick < 0) {
      state.SkipWithError("a program did not run to its end");
      break;
    }
    app_total += app;
    yardstick_total += yardstick;
    state.SetIterationTime(app);
  }
  fs::remove_all(home, ignored);
  if (yardstick_total > 0) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["app_ms"] = 1000 * app_total / runs;
    state.counters["qt_window_ms"] = 1000 * yardstick_total / runs;
    state.counters["ratio"] = app_total / yardstick_total;
  }
}
BENCHMARK(AppStartToFirstFrameAndQuit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
