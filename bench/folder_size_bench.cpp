// The size of a 100,000-file tree (100 folders of 10 folders of 100 files) as the settings measure a cache,
// against `du -sb` on the same tree. Both run in each iteration, one after the other, on a warm tree; the
// ratio of their total times is the figure (goal: at most 1.5).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "core/files/folder_size.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path make_tree() {
  std::error_code ignored;
  const fs::path root = fs::temp_directory_path(ignored) / ("corvelin-folder-size-" + std::to_string(::getpid()));
  fs::remove_all(root, ignored);
  std::size_t n = 0;
  for (int a = 0; a < 100; ++a) {
    for (int b = 0; b < 10; ++b) {
      const fs::path folder = root / std::to_string(a) / std::to_string(b);
      fs::create_directories(folder, ignored);
      for (int c = 0; c < 100; ++c, ++n) {
        std::ofstream(folder / (std::to_string(c) + ".bin"), std::ios::binary) << std::string(n % 97, 'x');
      }
    }
  }
  return root;
}

// `du -sb` of the folder to its end: its wall time in seconds, or a negative number when it failed.
double timed_du(const fs::path& folder) {
  std::string program = "/usr/bin/du", flags = "-sb", where = folder.string();
  char* argv[] = {program.data(), flags.data(), where.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void FolderSizeAgainstDu(benchmark::State& state) {
  const fs::path tree = make_tree();
  (void)corvelin::folder_size(tree);  // warms the tree for both
  double ours_total = 0, du_total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto size = corvelin::folder_size(tree);
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(size);
    const double du = timed_du(tree);
    if (!size || du < 0) {
      state.SkipWithError("a measurement did not finish");
      break;
    }
    ours_total += ours;
    du_total += du;
    state.SetIterationTime(ours);
  }
  std::error_code ignored;
  fs::remove_all(tree, ignored);
  if (du_total > 0) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000 * ours_total / runs;
    state.counters["du_ms"] = 1000 * du_total / runs;
    state.counters["ratio"] = ours_total / du_total;
  }
}
BENCHMARK(FolderSizeAgainstDu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
