#pragma once
// For tests: an export queue whose jobs run until the test opens their gate (each then ends in the phase
// given), or end Cancelled once cancelled unless they are told to ignore that, as a hung export would.
// The jobs share the gate's state, so a worker the queue let go still finds it after the test's handle is
// gone; open the gate before leaving a test whose job ignores cancelling.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/export_model/export_queue.h"
#include "media/export/export_control.h"

namespace corvelin::app::exporting::testing {

class GatedJobs {
 public:
  JobRunner runner() const {
    return [gate = gate_](const NewJob&, const render::ExportControl& control, const PhaseReport& report) {
      std::unique_lock lock(gate->mutex);
      ++gate->started;
      gate->changed.notify_all();
      report(Phase{Phase::Rendering{0.4}});
      for (;;) {
        if (gate->final) return *gate->final;
        if (control.is_cancelled() && !gate->ignore_cancel) return Phase{Phase::Cancelled{}};
        gate->changed.wait_for(lock, std::chrono::milliseconds(1));
      }
    };
  }
  // A queue over these jobs.
  ExportQueue queue() const {
    QueueSeams seams;
    seams.run = runner();
    return ExportQueue(std::move(seams));
  }

  // Every job running now or later ends in `final`.
  void open(Phase final) const {
    const std::lock_guard lock(gate_->mutex);
    gate_->final = std::move(final);
    gate_->changed.notify_all();
  }
  void ignore_cancel() const {
    const std::lock_guard lock(gate_->mutex);
    gate_->ignore_cancel = true;
  }
  // Waits until `n` jobs have started.
  bool wait_started(int n) const {
    std::unique_lock lock(gate_->mutex);
    return gate_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate_->started >= n; });
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Phase> final;
    bool ignore_cancel = false;
    int started = 0;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

inline NewJob job_named(std::string label) {
  NewJob job;
  job.path = std::filesystem::path("/nonexistent-exports") / (label + ".mp4");
  job.label = std::move(label);
  return job;
}

// A saved file's phase.
inline Phase done_phase(std::string path = "/nonexistent-exports/done.mp4") {
  Finished finished;
  finished.path = std::move(path);
  return Phase::done(std::move(finished));
}

// The queue's view once `done` holds of it, looked at every millisecond for up to ten seconds.
template <class F>
QueueView view_when(const ExportQueue& queue, F done) {
  for (int i = 0; i < 10'000; ++i) {
    QueueView view = queue.view();
    if (done(view)) return view;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return queue.view();
}

}  // namespace corvelin::app::exporting::testing
