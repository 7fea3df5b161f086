/*
 * One mutex guards the status and both flags, so a test can watch and steer the writer while
 * another thread is finishing it. finish_writing moves the status to the scripted end, and in the
 * blocking case it sleeps until release, which the destructor calls as well.
 */
#include "record/package/testing/finishing_writer.h"

#include <stdexcept>

namespace corvelin::record {

void FinishingWriter::release() {
  const std::lock_guard lock(mutex_);
  release_ = true;
  released_.notify_all();
}

bool FinishingWriter::finish_called() const {
  const std::lock_guard lock(mutex_);
  return finish_called_;
}

bool FinishingWriter::cancelled() const {
  const std::lock_guard lock(mutex_);
  return status_ == av::WriterStatus::cancelled;
}

bool FinishingWriter::abandon() {
  // A writer stuck inside a call holds its own lock and cannot let go.
  if (finish_ == Finish::blocks) return false;
  const std::lock_guard lock(mutex_);
  if (status_ == av::WriterStatus::writing) status_ = av::WriterStatus::failed;
  return true;
}

av::WriterStatus FinishingWriter::status() {
  const std::lock_guard lock(mutex_);
  return status_;
}

std::optional<std::string> FinishingWriter::error() {
  const std::lock_guard lock(mutex_);
  // The text shows only in the failed state, so an abandon while writing brings it out too.
  return status_ == av::WriterStatus::failed ? error_ : std::nullopt;
}

void FinishingWriter::cancel_writing() {
  const std::lock_guard lock(mutex_);
  status_ = av::WriterStatus::cancelled;
}

void FinishingWriter::finish_writing() {
  std::unique_lock lock(mutex_);
  finish_called_ = true;
  switch (finish_) {
    case Finish::completes: status_ = av::WriterStatus::completed; return;
    case Finish::fails: status_ = av::WriterStatus::failed; return;
    case Finish::blocks:
      // Waiting gives up the mutex, so release and status still get in. The flag stays set, so a
      // release that came first lets this pass at once.
      released_.wait(lock, [&] { return release_; });
      status_ = av::WriterStatus::completed;
      return;
    case Finish::throws: throw std::runtime_error("the writer broke down");
  }
}

}  // namespace corvelin::record
