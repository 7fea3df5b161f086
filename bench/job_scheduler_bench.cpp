// The scheduler's own cost next to what it cannot avoid. Goals, in the same run: 2,000 trivial jobs of mixed kinds
// submitted and run to done within 3x starting and joining 2,000 plain threads; `statuses` with 1,000 live and 100
// remembered jobs within 2x copying those 1,100 statuses and sorting them once.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "media/jobs/job_scheduler.h"

namespace {

using namespace corvelin;

constexpr int kJobs = 2000;
constexpr AnalysisKind kKinds[] = {AnalysisKind::thumbnails,    AnalysisKind::waveform,   AnalysisKind::loudness,
                                   AnalysisKind::proxy,         AnalysisKind::transcript, AnalysisKind::matte,
                                   AnalysisKind::isolatedVoice, AnalysisKind::converted};
constexpr Qos kPriorities[] = {Qos::background, Qos::utility, Qos::user_initiated};

std::vector<std::string> job_ids(int count) {
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) ids.push_back("job " + std::to_string(i));
  return ids;
}

void wait_for_done(const JobScheduler& scheduler, const std::vector<std::string>& ids) {
  for (const std::string& id : ids)
    while (true) {
      const std::optional<JobStatus> status = scheduler.status(id);
      // Only the newest 100 final statuses are remembered; a forgotten one finished long ago.
      if (!status || status->state == JobState::done) break;
      std::this_thread::yield();
    }
}

// Counts the bodies that ran, so the bench waits without polling the scheduler while jobs still run.
struct Countdown {
  std::mutex mutex;
  std::condition_variable zero;
  int left = 0;

  void count_down() {
    std::lock_guard lock(mutex);
    if (--left == 0) zero.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    zero.wait(lock, [&] { return left == 0; });
  }
};

void BM_SchedulerRunsTrivialJobs(benchmark::State& state) {
  const std::vector<std::string> ids = job_ids(kJobs);
  for (auto _ : state) {
    const auto scheduler = JobScheduler::create();
    const auto ran = std::make_shared<Countdown>();
    ran->left = kJobs;
    for (int i = 0; i < kJobs; ++i)
      scheduler->submit(ids[i], "med", kKinds[i % 8], kPriorities[i % 3],
                        [ran](JobContext&) -> Result<void, MediaError> {
                          ran->count_down();
                          return {};
                        });
    ran->wait();
    wait_for_done(*scheduler, ids);  // the last few reports of the end
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_SchedulerRunsTrivialJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainThreadsStartAndJoin(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kJobs; ++i) {
      std::thread thread([] { benchmark::ClobberMemory(); });
      thread.join();
    }
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_PlainThreadsStartAndJoin)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four jobs held running, 996 waiting and 100 remembered.
struct BusyScheduler {
  std::shared_ptr<JobScheduler> scheduler = JobScheduler::create();
  std::shared_ptr<std::pair<std::mutex, std::condition_variable>> gate =
      std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  std::shared_ptr<bool> open = std::make_shared<bool>(false);

  BusyScheduler() {
    const std::vector<std::string> finished = job_ids(100);
    for (std::size_t i = 0; i < finished.size(); ++i)
      scheduler->submit(finished[i], "med", kKinds[i % 8], Qos::utility,
                        [](JobContext&) -> Result<void, MediaError> { return {}; });
    wait_for_done(*scheduler, finished);
    for (int i = 0; i < 1000; ++i)
      scheduler->submit("live " + std::to_string(i), "med", kKinds[i % 8], kPriorities[i % 3],
                        [gate = gate, open = open](JobContext&) -> Result<void, MediaError> {
                          std::unique_lock lock(gate->first);
                          gate->second.wait(lock, [&] { return *open; });
                          return {};
                        });
  }
  ~BusyScheduler() {
    scheduler->cancel_all();
    {
      std::lock_guard lock(gate->first);
      *open = true;
    }
    gate->second.notify_all();
  }
};

void BM_StatusesOf1100(benchmark::State& state) {
  BusyScheduler busy;
  for (auto _ : state) benchmark::DoNotOptimize(busy.scheduler->statuses());
}
BENCHMARK(BM_StatusesOf1100)->Unit(benchmark::kMicrosecond);

void BM_CopyAndSort1100Statuses(benchmark::State& state) {
  BusyScheduler busy;
  const std::vector<JobStatus> statuses = busy.scheduler->statuses();
  for (auto _ : state) {
    std::vector<JobStatus> copy = statuses;
    std::sort(copy.begin(), copy.end(), [](const JobStatus& a, const JobStatus& b) {
      return std::tie(a.state, a.kind, a.id) < std::tie(b.state, b.kind, b.id);
    });
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyAndSort1100Statuses)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
