/*
 * Runs a video reader on its own thread and hands its frames to a consumer through a bounded
 * queue. `start` launches `decode`, which fills the queue while `next` empties it; one mutex
 * guards the queue and flags, and one condition variable signals both new frames and new room.
 * `stop`, also reached from the destructor and move assignment, joins the thread and so waits out
 * a read in progress.
 */
#include "media/analysis/matte/frame_prefetcher.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/thread_name.h"
#include "media/jobs/thread_class.h"

namespace corvelin {
namespace {

void decode(const std::shared_ptr<video_io::VideoFrameReader>& reader, FramePrefetcher::Shared& shared,
            std::size_t depth) {
  name_this_thread(FramePrefetcher::system_thread_name);
  apply_qos(Qos::utility);
  while (true) {
    // Decoded outside the lock, so the consumer takes frames meanwhile.
    auto frame = reader->next();
    std::unique_lock lock(shared.mutex);
    FramePrefetcher::Prefetched& state = shared.prefetched;
    if (!frame) {
      state.end_error = std::move(frame.error());
      state.done = true;
      shared.changed.notify_all();
      return;
    }
    // Waits for room with the frame in hand. A stop leaves before the push below, so nothing
    // enters the queue that `stop` has emptied.
    shared.changed.wait(lock, [&] { return state.queue.size() < depth || state.stop; });
    if (!*frame || state.stop) {
      // The frame, if any, is released with `frame` after the lock is given up.
      state.done = true;
      shared.changed.notify_all();
      return;
    }
    state.queue.push_back(std::move(**frame));
    shared.changed.notify_all();
  }
}

}  // namespace

FramePrefetcher::FramePrefetcher(std::shared_ptr<Shared> shared, std::thread thread)
    : shared_(std::move(shared)), thread_mutex_(std::make_unique<std::mutex>()), thread_(std::move(thread)) {}

FramePrefetcher::FramePrefetcher(FramePrefetcher&&) noexcept = default;
// The old thread is joined first, because assigning over a std::thread that is still joinable ends
// the program.
FramePrefetcher& FramePrefetcher::operator=(FramePrefetcher&& other) noexcept {
  if (this != &other) {
    stop();
    shared_ = std::move(other.shared_);
    thread_mutex_ = std::move(other.thread_mutex_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

FramePrefetcher::~FramePrefetcher() { stop(); }

Result<FramePrefetcher, MediaError> FramePrefetcher::start(std::shared_ptr<video_io::VideoFrameReader> reader,
                                                           std::size_t depth) {
  auto shared = std::make_shared<Shared>();
  // At depth 0 the decoder would wait for a queue size below zero, and no frame would get through.
  const std::size_t room = depth == 0 ? 1 : depth;
  try {
    std::thread thread([reader = std::move(reader), shared, room] { decode(reader, *shared, room); });
    return FramePrefetcher(std::move(shared), std::move(thread));
  } catch (const std::system_error& error) {
    fmt::print(stderr, "corvelin-media: {} couldn't start: {}\n", thread_name, error.what());
    return unexpected(MediaError::failed(fmt::format("Couldn't start decoding ({})", error.what())));
  }
}

Result<std::optional<video_io::VideoFrame>, MediaError> FramePrefetcher::next() {
  std::unique_lock lock(shared_->mutex);
  Prefetched& state = shared_->prefetched;
  shared_->changed.wait(lock, [&] { return !state.queue.empty() || state.done; });
  if (!state.queue.empty()) {
    video_io::VideoFrame frame = std::move(state.queue.front());
    state.queue.pop_front();
    shared_->changed.notify_all();
    return std::optional<video_io::VideoFrame>(std::move(frame));
  }
  // Copied rather than moved out, so later calls report the same error.
  if (state.end_error) return unexpected(*state.end_error);
  return std::optional<video_io::VideoFrame>();
}

void FramePrefetcher::stop() {
  if (!shared_) return;
  // Declared outside the locked block, so the frames are released after the mutex is free.
  std::deque<video_io::VideoFrame> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->prefetched.stop = true;
    dropped.swap(shared_->prefetched.queue);
    shared_->changed.notify_all();
  }
  // Taking the thread out under its mutex lets one caller join it; a concurrent caller finds
  // nothing and may return before the thread ends.
  std::optional<std::thread> thread;
  {
    std::lock_guard lock(*thread_mutex_);
    thread.swap(thread_);
  }
  if (thread && thread->joinable()) thread->join();
}

}  // namespace corvelin
