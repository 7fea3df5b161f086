#pragma once
// The fragment disk sync of a fragmented recording: a thread ("corvelin-fragment-sync") that pushes the movie
// file to stable storage each time the muxer signals a cut fragment. Signals that arrive during a flush cost
// one more flush in all, and the writing thread never waits for a sync.

#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "core/result.h"

namespace corvelin::av::mux {

// Flushes the file's data to the drive (fdatasync), again while interrupted; a failure is left to the next.
void full_sync(int fd);

class DiskSync {
 public:
  // Given the thread's own descriptor of the file.
  using Flush = std::function<void(int fd)>;

  // Duplicates `fd` (the caller's stays open and untouched) and starts the thread with the duplicate.
  static Result<DiskSync, std::error_code> start(int fd, Flush flush = full_sync);

  DiskSync(DiskSync&&) noexcept;
  DiskSync& operator=(DiskSync&&) noexcept;
  ~DiskSync();

  // One fragment was cut. Cheap; never waits for a flush.
  void signal();

  // Ends the thread once the signals already sent have been flushed, and joins it; it closes its descriptor.
  // Also run on destruction.
  void stop();

  struct Channel;  // shared with the thread; opaque

 private:
  DiskSync(std::shared_ptr<Channel> channel, std::thread thread);

  std::shared_ptr<Channel> channel_;
  std::thread thread_;
};

}  // namespace corvelin::av::mux
