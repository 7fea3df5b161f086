/*
 * Connects a running job with its scheduler and the encoder lock. The scheduler's side only stores
 * a cancellation or a new class under the mutex; the job's thread picks them up when it checks,
 * reports progress or reaches a checkpoint. Calls that may block or lead elsewhere are made after
 * the mutex is released. The scheduler is held weakly, so reports and pauses are skipped once it
 * is gone.
 */
#include "media/jobs/job_context.h"

#include "media/io/encode/encoder_lock.h"
#include "media/jobs/job_scheduler.h"

namespace corvelin {

namespace {

// Analysis jobs take the encoder at the lowest priority; only a more urgent party makes them hand it over.
constexpr std::uint8_t kJobEncoderPriority = 0;

}  // namespace

MediaError cancellation_error() { return MediaError::failed("CancellationError()"); }

SchedulerJobContext::SchedulerJobContext(std::string id, std::weak_ptr<JobScheduler> scheduler, EncoderLock* encoder,
                                         Qos qos, MonotonicClock clock)
    : id_(std::move(id)), scheduler_(std::move(scheduler)), encoder_(encoder), clock_(std::move(clock)), qos_(qos) {}

Result<void, MediaError> SchedulerJobContext::check_cancellation() {
  if (is_cancelled()) return unexpected(cancellation_error());
  return {};
}

bool SchedulerJobContext::is_cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void SchedulerJobContext::progress(double fraction) {
  apply_qos();
  if (const std::shared_ptr<JobScheduler> scheduler = scheduler_.lock()) scheduler->report(id_, fraction, std::nullopt);
}

void SchedulerJobContext::progress_message(double fraction, std::string message) {
  apply_qos();
  if (const std::shared_ptr<JobScheduler> scheduler = scheduler_.lock())
    scheduler->report(id_, fraction, std::move(message));
}

// Stored here first, so last_note() works even when the scheduler is gone.
void SchedulerJobContext::note(std::string text) {
  {
    std::lock_guard lock(mutex_);
    note_ = text;
  }
  if (const std::shared_ptr<JobScheduler> scheduler = scheduler_.lock()) scheduler->annotate(id_, std::move(text));
}

std::optional<std::string> SchedulerJobContext::last_note() const {
  std::lock_guard lock(mutex_);
  return note_;
}

// Holding is read before the pause, because release_encoder() clears the flag and the job must
// know whether to take the encoder back.
Result<void, MediaError> SchedulerJobContext::checkpoint() {
  if (Result<void, MediaError> checked = check_cancellation(); !checked) return checked;
  apply_qos();
  bool holding = false;
  {
    std::lock_guard lock(mutex_);
    holding = holding_encoder_;
  }
  if (holding) consider_handover();

  std::shared_ptr<JobScheduler> scheduler = scheduler_.lock();
  if (!scheduler || !scheduler->should_yield(id_)) return {};
  // Given up before the pause, so that the encoder is free while this job waits.
  if (holding) release_encoder();
  scheduler->pause(id_);
  // Dropped before a possibly long wait for the encoder, so this job does not keep the scheduler
  // alive meanwhile.
  scheduler.reset();
  // A job cancelled during the pause returns without the encoder, and its flag already says so.
  if (Result<void, MediaError> checked = check_cancellation(); !checked) return checked;
  if (holding) acquire_encoder();
  return {};
}

// Lets a more urgent party waiting for the encoder have it first, at most once per spacing; the job takes it back
// when that party is done, and counts as holding it throughout.
void SchedulerJobContext::consider_handover() {
  if (encoder_ == nullptr) return;
  const std::chrono::steady_clock::time_point now = clock_();
  {
    std::lock_guard lock(mutex_);
    if (handover_at_) {
      // Considered at 0 ms, a checkpoint at 150 or 200 ms returns here and leaves the stamp at 0;
      // one at 250 ms goes on. A clock that went backwards does not block the hand-over.
      const auto since = now - *handover_at_;
      if (since >= std::chrono::steady_clock::duration::zero() && since <= kHandoverSpacing) return;
    }
    // Stamped even if nobody turns out to be waiting.
    handover_at_ = now;
  }
  if (!encoder_->has_waiters_above(kJobEncoderPriority)) return;
  // Calls the lock directly, not release_encoder(), so holding_encoder_ stays true.
  encoder_->release();
  encoder_->acquire(kJobEncoderPriority);
}

// The mutex is free during the wait, so cancel() is not blocked by it. Check and set are separate
// steps, so calls must come from one thread.
void SchedulerJobContext::acquire_encoder() {
  if (encoder_ == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    if (holding_encoder_) return;
  }
  encoder_->acquire(kJobEncoderPriority);
  std::lock_guard lock(mutex_);
  holding_encoder_ = true;
}

void SchedulerJobContext::release_encoder() {
  if (encoder_ == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    if (!holding_encoder_) return;
    // Cleared before the release, so a second call cannot free a lock that someone else has since
    // taken.
    holding_encoder_ = false;
  }
  encoder_->release();
}

void SchedulerJobContext::apply_qos() {
  Qos qos;
  {
    std::lock_guard lock(mutex_);
    if (applied_qos_ == qos_) return;
    applied_qos_ = qos_;
    qos = qos_;
  }
  // Qualified because the member of the same name hides the free function.
  corvelin::apply_qos(qos);
}

// Only sets a flag, which is never cleared; a wait already under way is not interrupted.
void SchedulerJobContext::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
}

void SchedulerJobContext::set_qos(Qos qos) {
  std::lock_guard lock(mutex_);
  qos_ = qos;
}

}  // namespace corvelin
