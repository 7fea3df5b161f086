#pragma once
// What a background job sees of its scheduler: whether it was cancelled, its progress and notes, safe points at
// which it may hand the encoder over or pause for more urgent work, and the encoder lock.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/jobs/thread_class.h"

namespace corvelin {

class EncoderLock;
class JobScheduler;

// The error of a cancelled job: Failed with "CancellationError()". Jobs pass it up as their result.
MediaError cancellation_error();

// The monotonic clock that spaces encoder hand-overs.
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

class JobContext {
 public:
  virtual ~JobContext() = default;

  // Fails with cancellation_error() once the job was cancelled.
  virtual Result<void, MediaError> check_cancellation() = 0;
  // A fraction from 0 to 1 (clamped).
  virtual void progress(double fraction) = 0;
  // Progress with a message that replaces the job's status message.
  virtual void progress_message(double fraction, std::string message) = 0;
  // Replaces the status message and becomes the job's final message if it ends well.
  virtual void note(std::string text) = 0;
  // A safe point between units of work: a cancellation check, an encoder hand-over to a more urgent party, and a
  // pause while a more urgent job of the same kind needs the slot.
  virtual Result<void, MediaError> checkpoint() = 0;
  // Takes the encoder lock for the rest of the job; the job's thread gives it up after the job returns.
  virtual void acquire_encoder() = 0;
};

// The scheduler's context of one started job, shared by the scheduler's entry and the job's thread. Its lock is
// taken inside the scheduler's, never the other way round, and never held across a call into the scheduler, the
// encoder lock or the system.
class SchedulerJobContext final : public JobContext {
 public:
  SchedulerJobContext(std::string id, std::weak_ptr<JobScheduler> scheduler, EncoderLock* encoder, Qos qos,
                      MonotonicClock clock);

  Result<void, MediaError> check_cancellation() override;
  void progress(double fraction) override;
  void progress_message(double fraction, std::string message) override;
  void note(std::string text) override;
  Result<void, MediaError> checkpoint() override;
  void acquire_encoder() override;

  bool is_cancelled() const;
  // Gives the encoder lock up if this job holds it.
  void release_encoder();
  // Applies the job's class to the calling thread when it differs from the one last applied.
  void apply_qos();
  std::optional<std::string> last_note() const;

 private:
  friend class JobScheduler;

  // A job whose hand-over was considered less than this long ago keeps the encoder.
  static constexpr std::chrono::milliseconds kHandoverSpacing{200};

  void cancel();
  void set_qos(Qos qos);
  void consider_handover();

  const std::string id_;
  const std::weak_ptr<JobScheduler> scheduler_;
  EncoderLock* const encoder_;
  const MonotonicClock clock_;

  mutable std::mutex mutex_;
  std::optional<std::string> note_;
  std::optional<std::chrono::steady_clock::time_point> handover_at_;
  bool cancelled_ = false;
  bool holding_encoder_ = false;
  Qos qos_;
  std::optional<Qos> applied_qos_;
};

}  // namespace corvelin
