// The export queue as the editor's 50 ms poll reads it: ExportQueue::view and QueueView::describe of a batch of
// 50 finished exports (each with a full record: loudness, peak, warnings). Goal: a median at most 0.02x
// BM_WindowFrame (the toolkit's 2,000-element window, drawn the same way in this run), so the poll's copy of
// the queue never shows in a frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/export_model/export_queue.h"
#include "text_bench_main.h"
#include "ui_frame_view.h"

namespace {

using namespace corvelin::app::exporting;

constexpr int kJobs = 50;

// A queue whose jobs end at once as saved files, run to the end of its batch.
ExportQueue finished_queue() {
  QueueSeams seams;
  seams.run = [](const NewJob& job, const corvelin::render::ExportControl&, const PhaseReport&) {
    Finished f;
    f.path = job.path;
    f.codec_label = "H.264";
    f.seconds = 754.4;
    f.width = 1920;
    f.height = 1080;
    f.bytes = 1'234'000'000;
    f.integrated_lufs = -14.02;
    f.true_peak = -1.31;
    f.loudness_target = -14;
    f.warnings = {"The font Anton isn't installed, so the titles use Instrument Sans."};
    f.revision = 12;
    return Phase::done(std::move(f));
  };
  ExportQueue queue(std::move(seams));
  std::vector<NewJob> jobs;
  for (int i = 0; i < kJobs; ++i) {
    NewJob job;
    job.label = fmt::format("Chapter {} \u2014 YouTube 1080p", i + 1);
    job.path = fmt::format("/nonexistent/exports/Weekly Talk \u2014 Chapter {}.mp4", i + 1);
    job.range = SecondsRange{i * 60.0, i * 60.0 + 59.5};
    jobs.push_back(std::move(job));
  }
  queue.add(std::move(jobs));
  while (!queue.view().ending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return queue;
}

void BM_QueueViewDescribe(benchmark::State& state) {
  const ExportQueue queue = finished_queue();
  std::size_t length = 0;
  for (auto _ : state) {
    const QueueView view = queue.view();
    const std::string line = view.describe();
    length = line.size();
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["describe_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_QueueViewDescribe)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_WindowFrame(benchmark::State& state) {
  bench::ui_frame::BenchWindow w;
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return bench::run_text_benchmarks(argc, argv); }
