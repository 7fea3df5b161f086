// Fingerprinting reads at most 2 MiB of any file: a 4 GiB recording (sparse, so the run needs no disk
// space) costs one seek more than a 2 MiB file read whole. Goal, in the same run: the large file within
// 1.2x of the small one.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "core/files/fingerprint.h"

namespace {

namespace fs = std::filesystem;
using corvelin::fingerprint::Fingerprint;

struct Files {
  fs::path dir = fs::temp_directory_path() / ("corvelin-fingerprint-bench-" + std::to_string(::getpid()));
  fs::path small = dir / "small.mov";
  fs::path large = dir / "large.mov";

  Files() {
    fs::create_directories(dir);
    std::string bytes(2 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    std::ofstream(small, std::ios::binary) << bytes;
    // Both ends written, the middle left as a hole.
    const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, off_t{4} << 30) != 0 || ::pwrite(fd, bytes.data(), 1 << 20, 0) < 0 ||
        ::pwrite(fd, bytes.data() + (1 << 20), 1 << 20, (off_t{4} << 30) - (1 << 20)) < 0)
      std::abort();
    ::close(fd);
  }
  ~Files() { fs::remove_all(dir); }
};

const Files& files() {
  static const Files f;
  return f;
}

void run(benchmark::State& state, const fs::path& path) {
  for (auto _ : state) {
    auto fingerprint = Fingerprint::compute(path);
    if (!fingerprint) state.SkipWithError("fingerprint failed");
    benchmark::DoNotOptimize(fingerprint);
  }
}

void BM_FingerprintSmall2MiB(benchmark::State& state) { run(state, files().small); }
void BM_FingerprintSparse4GiB(benchmark::State& state) { run(state, files().large); }

BENCHMARK(BM_FingerprintSmall2MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FingerprintSparse4GiB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
