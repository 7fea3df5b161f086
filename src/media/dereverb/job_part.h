#pragma once
// One step of a job that runs in steps: its progress from 0 to 1 fills a slice of the owner's progress, and
// everything else goes to the owner as it is. The step's status messages are dropped, so the owner's message
// stays, and it never takes the encoder. Holds its owner by reference and nothing else.

#include <string>

#include "media/jobs/job_context.h"

namespace corvelin {

class JobPart final : public JobContext {
 public:
  // The step's progress f is reported as offset + clamp(f, 0, 1)·span.
  JobPart(JobContext& owner, double offset, double span) : owner_(owner), offset_(offset), span_(span) {}

  Result<void, MediaError> check_cancellation() override;
  void progress(double fraction) override;
  void progress_message(double fraction, std::string message) override;
  void note(std::string text) override;
  Result<void, MediaError> checkpoint() override;
  void acquire_encoder() override {}

 private:
  JobContext& owner_;
  double offset_;
  double span_;
};

}  // namespace corvelin
