// The cost of committing a one-command batch through the coordinator on a generated project: the
// working copy, the command, validation of the copy, the undo step, the journal line and one observer.
// Target: under 2 ms median at 2,000 clips without the journal, and at most 4.5x from 500 to 2,000
// clips (500 / 2,000 / 8,000 clips show the growth). The journal's append (a line written and flushed to the
// disk) is measured on its own as well, and the commit is measured without a journal, so the two figures can be
// told apart. With a journal, one thread flushes each commit's line itself; several threads committing through
// one coordinator, as a session's callers do, flush after releasing the owner's mutex and share the flushes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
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
  for (auto _ : state) journal.sync_through(journal.append(batch, ++revision, 42));
}
BENCHMARK(BM_JournalAppend)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Threads appending to one journal, each waiting for its own line's flush: lines per second show how many
// lines one flush serves.
void BM_GroupJournalAppend(benchmark::State& state) {
  static std::optional<ProjectJournal> journal;
  static std::atomic<std::int64_t> revision{0};
  if (state.thread_index() == 0) {
    const fs::path file = journal_folder() / ("group-append-" + std::to_string(state.threads()) + ".journal.jsonl");
    fs::remove(file);
    journal = ProjectJournal::create(file);
  }
  const EditBatch batch = mute(true);
  for (auto _ : state) journal->sync_through(journal->append(batch, ++revision, 42));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GroupJournalAppend)
    ->ThreadRange(1, 8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Threads committing through one coordinator behind its owner's mutex, each step acknowledged once its line is
// flushed and its event handed to the one observer (outside the mutex, as a session does); commits per second,
// all threads together. Last: its threads leave the allocator's arenas
// fragmented, which would slow the single-thread commits after it.
struct SharedCommits {
  std::mutex owner;
  std::optional<ProjectJournal> journal;
  std::unique_ptr<ProjectCoordinator> coordinator;
  std::shared_ptr<ChangeAnnouncer> announcer;
  std::atomic<std::int64_t> seen{0};
};

void BM_GroupCommitWithJournal(benchmark::State& state) {
  static SharedCommits shared;
  if (state.thread_index() == 0) {
    const fs::path file = journal_folder() / ("group-" + std::to_string(state.threads()) + ".journal.jsonl");
    fs::remove(file);
    shared.journal = ProjectJournal::create(file);
    shared.coordinator = std::make_unique<ProjectCoordinator>(fixture(2000), 0, shared.journal);
    shared.announcer = shared.coordinator->defer_journal_sync();
    shared.coordinator->observe([](const ChangeEvent& event) { shared.seen.store(event.revision); });
  }
  const EditBatch on = mute(true);
  const EditBatch off = mute(false);
  bool flip = state.thread_index() % 2 == 0;
  for (auto _ : state) {
    {
      std::lock_guard lock(shared.owner);
      auto result = shared.coordinator->apply(flip ? on : off);
      if (!result) state.SkipWithError(result.error().to_string().c_str());
    }
    shared.announcer->settle();
    flip = !flip;
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    state.counters["clips"] = 2000;
    // Its undo stack holds hundreds of projects: not kept into the benchmarks that follow.
    shared.coordinator.reset();
    shared.announcer.reset();
  }
}
BENCHMARK(BM_GroupCommitWithJournal)
    ->ThreadRange(1, 8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
