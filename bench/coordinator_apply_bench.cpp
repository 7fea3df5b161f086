// The cost of committing a one-command batch through the coordinator on a generated project: the
// working copy, the command, validation of the copy, the undo step, the journal line and one observer.
// Target: under 2 ms median at 2,000 clips without the journal, and at most 4.5x from 500 to 2,000
// clips (500 / 2,000 / 8,000 clips show the growth). The journal's append (a line written and flushed to the disk) is measured on its own as
// well, and the commit is measured without a journal, so the two figures can be told apart.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/coordinator/project_coordinator.h"
#include "core/json/json_value.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

const Project& fixture(int clips) {
  static std::map<int, Project> made;
  auto it = made.find(clips);
  if (it != made.end()) return it->second;
  return made.emplace(clips, bench::generated_project(clips)).first->second;
}

// A folder of its own for the journal files, removed when the run ends.
struct JournalFolder {
  fs::path path = fs::temp_directory_path() / ("corvelin-coordinator-bench-" + std::to_string(::getpid()));
  JournalFolder() { fs::create_directories(path); }
  ~JournalFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& journal_folder() {
  static JournalFolder folder;
  return folder.path;
}

EditBatch mute(bool muted) {
  JSONObject patch;
  patch.set("muted", JSONValue(muted));
  return EditBatch::create("Mute", {EditCommand{UpdateTrackArgs{"Camera", JSONValue(std::move(patch))}}});
}

void run_commits(benchmark::State& state, std::optional<ProjectJournal> journal) {
  ProjectCoordinator coordinator(fixture(static_cast<int>(state.range(0))), 0, std::move(journal));
  std::int64_t seen = 0;
  coordinator.observe([&](const ChangeEvent& event) { seen = event.revision; });
  const EditBatch on = mute(true);
  const EditBatch off = mute(false);
  bool flip = false;
  for (auto _ : state) {
    auto result = coordinator.apply(flip ? on : off);
    if (!result) state.SkipWithError(result.error().to_string().c_str());
    flip = !flip;
  }
  benchmark::DoNotOptimize(seen);
  state.counters["clips"] = static_cast<double>(state.range(0));
}

void BM_CommitWithJournal(benchmark::State& state) {
  const fs::path file = journal_folder() / ("with-" + std::to_string(state.range(0)) + ".journal.jsonl");
  fs::remove(file);
  run_commits(state, ProjectJournal::create(file));
}
BENCHMARK(BM_CommitWithJournal)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_CommitWithoutJournal(benchmark::State& state) { run_commits(state, std::nullopt); }
BENCHMARK(BM_CommitWithoutJournal)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The journal's share alone: one batch line appended and flushed.
void BM_JournalAppend(benchmark::State& state) {
  const fs::path file = journal_folder() / "append.journal.jsonl";
  fs::remove(file);
  const ProjectJournal journal = ProjectJournal::create(file);
  const EditBatch batch = mute(true);
  std::int64_t revision = 0;
  for (auto _ : state) journal.append(batch, ++revision, 42);
}
BENCHMARK(BM_JournalAppend)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
