#pragma once
// Decodes a movie's frames ahead on a thread of its own while the caller works on the frames before: at most
// `depth` frames wait in the queue and one more is in the decoder's hands. The decode error, if decoding stops
// on one, comes out of `next` once the frames queued before it are used up.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "core/result.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

class FramePrefetcher {
 public:
  // The decode thread's full name, for diagnostics; the system keeps `system_thread_name`, which Linux's 15
  // bytes allow and which the matte pipeline's other threads don't start with.
  static constexpr std::string_view thread_name = "scrivala.engine.rvm.decode";
  static constexpr std::string_view system_thread_name = "rvm.decode";

  // Starts the decode thread over the shared reader, at the utility class. "Couldn't start decoding ({})" with
  // the system's reason when the thread can't be made.
  static Result<FramePrefetcher, MediaError> start(std::shared_ptr<video_io::VideoFrameReader> reader,
                                                   std::size_t depth);

  FramePrefetcher(FramePrefetcher&&) noexcept;
  FramePrefetcher& operator=(FramePrefetcher&&) noexcept;
  // Stops the thread if `stop` wasn't called.
  ~FramePrefetcher();

  // The next frame, waiting for it; nothing at the end; the decode error once the queue is empty.
  Result<std::optional<video_io::VideoFrame>, MediaError> next();
  // Asks the thread to stop, drops the queued frames and joins the thread. Calling it again does nothing.
  void stop();

  struct Prefetched {
    std::deque<video_io::VideoFrame> queue;  // oldest first
    std::optional<MediaError> end_error;
    bool done = false;  // the decode thread has ended
    bool stop = false;  // the consumer asked it to
  };

  // What the decode thread and the consumer share.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;  // every change wakes all waiters, in both directions
    Prefetched prefetched;
  };

 private:
  FramePrefetcher(std::shared_ptr<Shared> shared, std::thread thread);

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<std::mutex> thread_mutex_;
  std::optional<std::thread> thread_;
};

}  // namespace corvelin
