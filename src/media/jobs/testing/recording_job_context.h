#pragma once
// For tests only: a job context that records what a job tells it and cancels at a chosen check.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/jobs/job_context.h"

namespace corvelin::testing {

class RecordingJobContext final : public JobContext {
 public:
  // Cancels at the `cancel_at`-th cancellation check or checkpoint (1 for the first); never without one.
  explicit RecordingJobContext(std::optional<int> cancel_at = std::nullopt) : cancel_at_(cancel_at) {}

  Result<void, MediaError> check_cancellation() override {
    ++checks;
    if (cancel_at_ && checks >= *cancel_at_) return unexpected(cancellation_error());
    return {};
  }
  void progress(double fraction) override {
    fractions.push_back(fraction);
    if (on_progress) on_progress(fraction);
  }
  void progress_message(double fraction, std::string message) override {
    fractions.push_back(fraction);
    notes.push_back(std::move(message));
  }
  void note(std::string text) override { notes.push_back(std::move(text)); }
  Result<void, MediaError> checkpoint() override { return check_cancellation(); }
  void acquire_encoder() override { ++encoder_requests; }

  // Whether the job spoke to the context at all.
  bool untouched() const { return checks == 0 && fractions.empty() && notes.empty() && encoder_requests == 0; }

  int checks = 0;
  std::vector<double> fractions;
  std::vector<std::string> notes;
  int encoder_requests = 0;
  // Runs after each progress report is recorded, for a test that changes the world while the job runs.
  std::function<void(double)> on_progress;

 private:
  std::optional<int> cancel_at_;
};

}  // namespace corvelin::testing
