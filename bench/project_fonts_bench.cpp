// Registering a project's fonts again before every composition build: 50 unchanged font files against a plain
// listing of their folder with one stat a file (no font is read and fontconfig is not touched); and a warm
// content digest, one stat.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/files/project_folder.h"
#include "media/render/graphics/file_hash.h"
#include "media/text/project_fonts.h"
#include "media/text/testing/test_font_config.h"

#include "benchmark_main.h"

using namespace corvelin;
namespace fs = std::filesystem;

namespace {

const fs::path& project() {
  static const fs::path root = [] {
    text::test_fonts::use_test_font_config();
    const fs::path r = fs::temp_directory_path() / ("corvelin-font-bench-" + std::to_string(::getpid()));
    fs::remove_all(r);
    const auto fonts = text::project_fonts::folder(r);
    fs::create_directories(fonts);
    for (int i = 0; i < 50; ++i)
      fs::copy_file(text::test_fonts::kDejaVuFolder / "DejaVuSansMono.ttf",
                    fonts / ("Face" + std::to_string(i) + ".ttf"));
    (void)text::project_fonts::register_new(project_folder::ProjectFolder::create(r));
    return r;
  }();
  return root;
}

void BM_RegisterNewUnchanged(benchmark::State& state) {
  const auto folder = project_folder::ProjectFolder::create(project());
  for (auto _ : state) {
    auto registered = text::project_fonts::register_new(folder);
    if (!registered.empty()) state.SkipWithError("registered again");
    benchmark::DoNotOptimize(registered);
  }
}
BENCHMARK(BM_RegisterNewUnchanged)->Unit(benchmark::kMicrosecond);

// The floor: the folder listed and every entry stat'ed.
void BM_ListAndStat(benchmark::State& state) {
  const auto fonts = text::project_fonts::folder(project());
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& entry : fs::directory_iterator(fonts)) {
      struct stat info {};
      if (::stat(entry.path().c_str(), &info) == 0) total += std::size_t(info.st_size);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ListAndStat)->Unit(benchmark::kMicrosecond);

void BM_WarmFileHash(benchmark::State& state) {
  const auto file = text::project_fonts::folder(project()) / "Face0.ttf";
  (void)kit_style::file_hash(file);
  for (auto _ : state) benchmark::DoNotOptimize(kit_style::file_hash(file));
}
BENCHMARK(BM_WarmFileHash);

}  // namespace

int main(int argc, char** argv) {
  (void)project();
  return corvelin::bench::run_benchmarks(argc, argv, [] { return project(); });
}
