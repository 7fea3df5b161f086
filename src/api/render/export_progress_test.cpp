#include "api/render/export_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace corvelin::export_progress {
namespace {

TEST(ExportProgress, EveryReportArrivesInOrderOnAnotherThreadBeforeTheRunReturns) {
  const auto caller = std::this_thread::get_id();
  std::promise<void> work_done;
  std::shared_future<void> done = work_done.get_future().share();
  std::mutex mutex;
  std::vector<double> heard;
  bool heard_on_caller = false;
  bool listener_waited_for_work = false;

  run(
      [&](const Report& report) {
        // A stand-in exporter: fractions from its own thread and from a stage thread, as the pipeline's are.
        report(0.1);
        std::thread stage([&] {
          report(0.4);
          report(0.7);
        });
        stage.join();
        report(1.0);
        work_done.set_value();
      },
      [&](double value) {
        // A listener that stalls on its first report until the export has finished: the export never waits
        // for it.
        if (value == 0.1)
          listener_waited_for_work = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        std::lock_guard lock(mutex);
        heard_on_caller = heard_on_caller || std::this_thread::get_id() == caller;
        heard.push_back(value);
      });

  EXPECT_EQ(heard, (std::vector<double>{0.1, 0.4, 0.7, 1.0}));
  EXPECT_FALSE(heard_on_caller);
  EXPECT_TRUE(listener_waited_for_work);
}

TEST(ExportProgress, AReportAfterTheRunIsDropped) {
  Report kept;
  std::vector<double> heard;
  run([&](const Report& report) { kept = report; }, [&](double value) { heard.push_back(value); });
  kept(0.5);  // a stage thread that outlived the run
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace corvelin::export_progress
