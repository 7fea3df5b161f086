// The cloud link's master hash against the system's sha256sum over the same 1 GiB file in the same run. Goal:
// 0.9x or better sha256sum's throughput. The file is written once, so both read it from the page cache.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/cloud_link/link_job.h"

namespace {

namespace fs = std::filesystem;
namespace job = corvelin::app::cloud_link::job;

constexpr std::uint64_t kFileBytes = 1ull << 30;

const fs::path& master() {
  static const fs::path path = [] {
    fs::path file = fs::temp_directory_path() / "link-job-hash-bench-master.mp4";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    // Varied bytes, so nothing about the content is special.
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::uint64_t written = 0; written < kFileBytes; written += block.size()) {
      block[0] = static_cast<char>(written >> 20);
      if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
    }
    ::close(fd);
    return file;
  }();
  return path;
}

void BM_Sha256File(benchmark::State& state) {
  const fs::path& file = master();
  for (auto _ : state) {
    auto digest = job::sha256_file(file);
    if (!digest) state.SkipWithError("the hash failed");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_Sha256File)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256sum(benchmark::State& state) {
  const std::string command = "sha256sum '" + master().string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
