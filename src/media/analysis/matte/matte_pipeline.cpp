/*
 * Mattes video frames on several threads while keeping their order recoverable. One thread decodes
 * frames into a bounded queue, workers turn them into mattes in whatever order they finish, and
 * the results wait in a map by frame index until the writing side takes the next one. Queue,
 * results, flags and counts sit in one shared state under one mutex, and each change wakes
 * everyone waiting on its single condition. create() only prepares, start() launches the threads,
 * and stop() ends and joins them.
 */
#include "media/analysis/matte/matte_pipeline.h"

#include <cstdio>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/thread_name.h"
#include "media/analysis/matte/matte_blender.h"
#include "media/io/frames/pixel_pool.h"
#include "media/jobs/thread_class.h"

namespace corvelin::matte_job {
namespace {

bool fits_32_bits(std::int64_t side) { return side >= 0 && side <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

// A quarter of the matte's side, but never less than 2: 48 gives 12, 12 gives 3, and 11 or less
// gives 2.
std::uint32_t motion_side(std::uint32_t matte_side) { return matte_side >= 12 ? matte_side / 4 : 2; }

// Numbers frames from 0 in decoding order and ends on an error, at the end of the source or on a
// stop. Each way out sets done and wakes the waiters, since a worker with an empty queue would
// otherwise sleep on.
void decode_loop(Shared& shared, const FrameSource& frames, std::size_t workers) {
  // Decoding pauses at two waiting frames per worker, 8 for four workers, so a fast decoder can't
  // fill memory with pictures.
  const std::size_t room = 2 * workers;
  std::uint64_t n = 0;
  while (true) {
    // Decoded outside the lock, so the workers and the writer go on meanwhile.
    auto frame = frames();
    std::unique_lock lock(shared.mutex);
    if (!frame) {
      shared.error = std::move(frame.error());
      shared.done = true;
      shared.changed.notify_all();
      return;
    }
    if (!*frame || shared.stop) {
      shared.done = true;
      shared.decoded = n;
      shared.changed.notify_all();
      lock.unlock();  // the frame, if any, goes after the lock is given up
      return;
    }
    shared.changed.wait(lock, [&] { return shared.queue.size() < room || shared.stop; });
    // The wait also ends on a stop, and then the frame in hand is dropped uncounted, so decoded
    // stays the number of frames that were queued.
    if (shared.stop) {
      shared.done = true;
      shared.decoded = n;
      shared.changed.notify_all();
      lock.unlock();
      return;
    }
    shared.queue.push_back(Queued{n, std::move((*frame)->buffer), (*frame)->time});
    ++n;
    shared.decoded = n;
    shared.changed.notify_all();
  }
}

void work_loop(Shared& shared, MatteBlender& blender, bool motion, std::uint32_t motion_width,
               std::uint32_t motion_height, std::size_t workers) {
  const std::size_t room = 4 * workers;
  while (true) {
    std::unique_lock lock(shared.mutex);
    shared.changed.wait(lock, [&] { return !shared.queue.empty() || shared.done || shared.stop; });
    // The wait is over, so an empty queue here means decoding is done. Frames still queued when
    // done is set are worked off first; a stop leaves at once.
    if (shared.stop || shared.queue.empty()) return;
    Queued frame = std::move(shared.queue.front());
    shared.queue.pop_front();
    // Taking a frame makes room in the queue, which the decoder may be waiting for.
    shared.changed.notify_all();
    lock.unlock();

    // The slow part runs without the lock, so workers matte different frames at the same time.
    Worked worked{blender.matte(*frame.buffer), std::nullopt, frame.time};
    if (motion) worked.motion = MotionPicture::of(*frame.buffer, motion_width, motion_height);

    lock.lock();
    // The frame the writer waits for goes in whatever the results hold; any other waits for room.
    shared.changed.wait(lock,
                        [&] { return shared.results.size() < room || frame.index <= shared.next || shared.stop; });
    if (!shared.stop) shared.results.emplace(frame.index, std::move(worked));
    shared.changed.notify_all();
    lock.unlock();
    frame.buffer.reset();  // released outside the lock
  }
}

Result<std::unique_ptr<MattePipeline>, MediaError> MattePipeline::create(FrameSource frames, std::int64_t width,
                                                                         std::int64_t height,
                                                                         const AnalysisSettings& settings,
                                                                         std::size_t workers, bool independent_frames,
                                                                         SegmenterSource segmenters) {
  const auto refused = [&] {
    return unexpected(MediaError::failed(fmt::format("Couldn't make a {}x{} frame pool", width, height)));
  };
  // Checked before the casts to 32 bits below, where a side of -1 would turn into 4294967295.
  if (!fits_32_bits(width) || !fits_32_bits(height)) return refused();
  // Video range, as the model's mattes are written, so both kinds of matte movie read back alike.
  std::shared_ptr<encode::PixelPool> pool = encode::make_pool(width, height, PixelLayout::video_range_420);
  if (!pool) return refused();
  std::unique_ptr<MattePipeline> pipeline(new MattePipeline());
  pipeline->settings_ = settings;
  pipeline->frames_ = std::move(frames);
  pipeline->segmenters_ = std::move(segmenters);
  pipeline->pool_ = std::move(pool);
  pipeline->shared_ = std::make_shared<Shared>();
  pipeline->width_ = static_cast<std::uint32_t>(width);
  pipeline->height_ = static_cast<std::uint32_t>(height);
  // Zero workers would give the queue no room and nobody to empty it, so the decoder would wait
  // until a stop.
  pipeline->workers_ = workers == 0 ? 1 : workers;
  pipeline->motion_width_ = motion_side(pipeline->width_);
  pipeline->motion_height_ = motion_side(pipeline->height_);
  pipeline->independent_frames_ = independent_frames;
  return pipeline;
}

// Destroying a std::thread that is still joinable ends the program, so the threads are joined
// first.
MattePipeline::~MattePipeline() { stop(); }

Result<void, MediaError> MattePipeline::start() {
  std::string failed;
  {
    // Held while the list is filled, so a stop() from another thread waits and then finds every
    // thread that was started.
    std::lock_guard lock(threads_mutex_);
    // The threads hold what they use by shared ownership, so none depends on where the pipeline lives.
    const std::shared_ptr<Shared> shared = shared_;
    const std::size_t workers = workers_;
    // Names the thread about to be launched, so the message below can say which one failed.
    std::string starting(decode_thread_name);
    try {
      auto frames = std::make_shared<const FrameSource>(frames_);
      threads_.emplace_back([shared, frames, workers] {
        name_this_thread(system_decode_name);
        apply_qos(Qos::utility);
        decode_loop(*shared, *frames, workers);
      });
      auto segmenters = std::make_shared<const SegmenterSource>(segmenters_);
      for (std::size_t i = 0; i < workers; ++i) {
        starting = fmt::format("{}{}", worker_thread_prefix, i);
        threads_.emplace_back([shared, segmenters, i, workers, width = width_, height = height_, settings = settings_,
                               independent = independent_frames_, motion_width = motion_width_,
                               motion_height = motion_height_] {
          name_this_thread(fmt::format("{}{}", system_worker_prefix, i));
          apply_qos(Qos::utility);
          // Each worker makes its own blender and segmenter on its own thread, so neither is
          // shared. An empty segmenter source gives the blender a null segmenter.
          MatteBlender blender =
              MatteBlender::create(*segmenters ? (*segmenters)() : nullptr, width, height, settings.matte_quality,
                                   settings.matte_props, settings.props_instances, independent);
          work_loop(*shared, blender, settings.matte_steady, motion_width, motion_height, workers);
        });
      }
    } catch (const std::system_error& error) {
      fmt::print(stderr, "corvelin-media: {} couldn't start: {}\n", starting, error.what());
      failed = error.what();
    }
  }
  if (failed.empty()) return {};
  // A thread that fails to start may leave earlier ones running, and this joins them. It comes
  // after the block above because stop() takes threads_mutex_ as well.
  stop();
  return unexpected(MediaError::failed(fmt::format("Couldn't start the matte pipeline ({})", failed)));
}

// Can be called again, as the destructor does after an explicit stop: the thread list is empty by
// then. A thread in the middle of a decode or a matte finishes that step before it sees the flag,
// so the call may take that long.
void MattePipeline::stop() {
  if (!shared_) return;
  std::deque<Queued> queue;
  std::map<std::uint64_t, Worked> results;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    // Swapped into locals so the waiting pictures are released when the function returns, not
    // while the lock is held.
    queue.swap(shared_->queue);
    results.swap(shared_->results);
    shared_->changed.notify_all();
  }
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threads_mutex_);
    // The threads are joined from a local list, outside threads_mutex_.
    threads.swap(threads_);
  }
  for (std::thread& thread : threads)
    if (thread.joinable()) thread.join();
}

}  // namespace corvelin::matte_job
