// Archiving one 2 GiB file and 2,000 files of 64 KiB. Goals, in the same run: the copy step alone within
// 1.2x of `cp --reflink=auto` of the same files to the same volume; the whole run with its verification
// within 1.3x of `cp --reflink=auto` plus `sha256sum` of the sources and, for plain copies, of the copies.
// The "cloned" counter says whether the volume cloned (then nothing is read back, on either side).
//
// CORVELIN_BENCH_REFLINK_DIR names a folder on a volume that clones (btrfs, XFS) to measure clones; by
// default the files lie in the temporary folder. CORVELIN_BENCH_BIG_MIB shrinks the large file.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/archive/archive_copy.h"
#include "api/archive/project_archiver.h"
#include "api/seams/media_jobs.h"
#include "api/session/project_session.h"
#include "core/project_store/project_file.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

constexpr int kSmallFiles = 2000;
constexpr std::size_t kSmallBytes = 64 * 1024;

// Bytes that no volume compresses or deduplicates away.
void write_noise(const fs::path& path, std::uint64_t bytes, std::uint64_t seed) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 17);
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::uint64_t written = 0; written < bytes;) {
    for (std::uint64_t& word : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      word = x;
    }
    const std::uint64_t n = std::min<std::uint64_t>(bytes - written, block.size() * sizeof(std::uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    written += n;
  }
}

class NoFonts final : public FontLocating {
 public:
  FontLookup locate(const std::string&) override { return {FontLookup::Missing{}}; }
  FaceList faces(const fs::path&) override { return {}; }
};

struct Fixture {
  fs::path dir;
  fs::path sources;
  fs::path project;
  std::vector<fs::path> files;
  std::uint64_t big_bytes = std::uint64_t{2048} << 20;

  Fixture() {
    const char* root = std::getenv("CORVELIN_BENCH_REFLINK_DIR");
    dir = fs::path(root ? root : fs::temp_directory_path().string()) /
          ("corvelin-archive-bench-" + std::to_string(::getpid()));
    if (const char* mib = std::getenv("CORVELIN_BENCH_BIG_MIB")) big_bytes = std::strtoull(mib, nullptr, 10) << 20;
    sources = dir / "sources";
    fs::create_directories(sources / "small");
    files.push_back(sources / "big.mov");
    write_noise(files.back(), big_bytes, 1);
    for (int i = 0; i < kSmallFiles; ++i) {
      files.push_back(sources / "small" / fmt::format("clip {:04}.mov", i));
      write_noise(files.back(), kSmallBytes, static_cast<std::uint64_t>(i) + 2);
    }
    project = dir / "Project" / "Project.vantle";
    fs::create_directories(project.parent_path());
    Project p = Project::create("Project");
    p.id = "prj_bench";
    for (std::size_t i = 0; i < files.size(); ++i)
      p.media.push_back(
          MediaItem::with_id(fmt::format("med_{:05}", i), files[i].string(), MediaKind::video, MediaRole::broll));
    (void)ProjectFile::save(p, 1, project);
  }
  ~Fixture() { fs::remove_all(dir); }

  std::string source_list() const {
    std::string list;
    for (const fs::path& f : files) list += fmt::format(" '{}'", f.string());
    return list;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void run_shell(benchmark::State& state, const std::string& command) {
  if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command.substr(0, 80)).c_str());
}

// `cp --reflink=auto` of every source into `target`, timed; the emptying of `target` before it is not.
void copy_with_cp(benchmark::State& state, const Fixture& f, const fs::path& target) {
  state.PauseTiming();
  fs::remove_all(target);
  fs::create_directories(target / "small");
  state.ResumeTiming();
  run_shell(state, fmt::format("cp --reflink=auto '{}' '{}' && cp --reflink=auto -r '{}' '{}'",
                               (f.sources / "big.mov").string(), target.string(), (f.sources / "small").string(),
                               target.string()));
}

// `cp --reflink=auto` of every file into a fresh folder on the same volume.
void BM_CpReflink(benchmark::State& state) {
  const Fixture& f = fixture();
  const fs::path target = f.dir / "cp";
  for (auto _ : state) copy_with_cp(state, f, target);
  fs::remove_all(target);
}

// The archiver's copy step alone: hidden copy, size check, date, move into place; no hashing.
void BM_ArchiverCopyStep(benchmark::State& state) {
  const Fixture& f = fixture();
  const fs::path target = f.dir / "copy-step";
  std::int64_t cloned = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    fs::create_directories(target);
    Plan plan;
    plan.target_folder = target;
    for (const fs::path& file : f.files) {
      const std::string relative = fs::relative(file, f.sources).string();
      Job job = Job::create(ArchivedKind::media, file, file.string(), relative,
                            static_cast<std::int64_t>(fs::file_size(file)), true, Date{});
      plan.outside_jobs.push_back(std::move(job));
    }
    ArchiveControl control;
    archive_copy::Placer placer(plan, control.flag(), true, {});
    state.ResumeTiming();
    if (auto placed = placer.place_all(); !placed) state.SkipWithError(placed.error().message.c_str());
    cloned = plan.outside_jobs.front().outcome == ArchivedFileOutcome::cloned ? 1 : 0;
  }
  state.counters["cloned"] = static_cast<double>(cloned);
  fs::remove_all(target);
}

// `cp --reflink=auto` and `sha256sum` of the sources and, when the copy is not a clone, of the copies.
void BM_CpReflinkAndSha256sum(benchmark::State& state) {
  const Fixture& f = fixture();
  const fs::path target = f.dir / "cp-sum";
  std::string copies;
  for (const fs::path& file : f.files)
    copies += fmt::format(" '{}'", (target / fs::relative(file, f.sources)).string());
  for (auto _ : state) {
    copy_with_cp(state, f, target);
    run_shell(state, "sha256sum" + f.source_list() + " > /dev/null");
    if (state.range(0) == 0) run_shell(state, "sha256sum" + copies + " > /dev/null");
  }
  fs::remove_all(target);
}

// A whole archive run: save, plan, hash, copy, check, manifest and the rewritten project copy.
void BM_ArchiveRun(benchmark::State& state) {
  Fixture& f = fixture();
  const fs::path destination = f.dir / "dest";
  auto session = ProjectSession::open_with(f.project, SessionOwner::cli, seams::media_jobs());
  if (!session) {
    state.SkipWithError(session.error().message.c_str());
    return;
  }
  std::int64_t cloned = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(destination);
    fs::create_directories(destination);
    ArchiveOptions options;
    options.destination = destination;
    options.fonts = std::make_shared<NoFonts>();
    ProjectArchiver archiver(options, *session, ArchiveControl(),
                             [](const EditBatch&) { return Result<std::int64_t, ServiceError>(0); });
    state.ResumeTiming();
    auto result = archiver.run();
    if (!result) {
      state.SkipWithError(result.error().message.c_str());
      break;
    }
    cloned = !result->collected.empty() && result->collected.front().outcome == ArchivedFileOutcome::cloned;
  }
  state.counters["cloned"] = static_cast<double>(cloned);
  (void)(*session)->close();
  fs::remove_all(destination);
}

BENCHMARK(BM_CpReflink)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ArchiverCopyStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// The argument says whether the volume clones (1): then the copies are not read back.
BENCHMARK(BM_CpReflinkAndSha256sum)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ArchiveRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
