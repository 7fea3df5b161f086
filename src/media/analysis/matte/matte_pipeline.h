#pragma once
// The segmentation side of the matte job as a small pipeline: one thread decodes the source into a bounded
// queue, several workers each matte frames with a blender of their own (and build the small motion pictures
// the smoother needs), and finished frames wait in an ordered map until the job's thread takes them in frame
// order. One mutex and one condition variable guard everything the threads share; every change wakes all.
//
// Backpressure: at most 2 × workers frames wait in the queue and 4 × workers in the results, except that the
// worker holding the frame the writer waits for never waits, so the pipeline can't wedge on a slow frame.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "media/analysis/matte/motion_picture.h"
#include "media/analysis/matte/person_segmenter.h"
#include "media/analysis_model/analysis_settings.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/io/facts/media_error.h"

namespace corvelin {
class MatteBlender;
}

namespace corvelin::encode {
class PixelPool;
}

namespace corvelin::matte_job {

// The next decoded frame, nothing at the end, or the decode error; called by the decode thread alone.
using FrameSource = std::function<Result<std::optional<video_io::VideoFrame>, MediaError>()>;
// A fresh segmenter for one worker, or none; called on the worker threads, so it must be safe to call at once
// from several.
using SegmenterSource = std::function<std::unique_ptr<PersonSegmenter>()>;

// A decoded frame waiting for a worker.
struct Queued {
  std::uint64_t index = 0;
  av::platform::SharedPixelBuffer buffer;
  Time time;
};

// One matted frame waiting for the writer.
struct Worked {
  std::optional<std::vector<std::uint8_t>> matte;  // matte width × height; none when the segmenter gave nothing
  std::optional<MotionPicture> motion;             // only when the mattes are steadied
  Time time;
};

// What every pipeline thread shares, all of it behind `mutex`.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;

  std::deque<Queued> queue;         // oldest first
  std::optional<MediaError> error;  // the error decoding stopped with
  std::map<std::uint64_t, Worked> results;
  std::uint64_t decoded = 0;  // frames put in the queue so far; the total once `done`
  std::uint64_t next = 0;     // the frame the writer takes next
  bool done = false;          // the decode thread has ended
  bool stop = false;          // the pipeline is stopping
};

// The size of the motion pictures for a matte side: a quarter of it, or 2 for a side below 12.
std::uint32_t motion_side(std::uint32_t matte_side);

// The decode thread's body: frames from `frames` into the queue until the end, a decode error or `stop`.
void decode_loop(Shared& shared, const FrameSource& frames, std::size_t workers);
// A worker's body: frames from the queue matted into the results until the queue runs dry after the decoding
// ended, or `stop`.
void work_loop(Shared& shared, MatteBlender& blender, bool motion, std::uint32_t motion_width,
               std::uint32_t motion_height, std::size_t workers);

class MattePipeline {
 public:
  // Full thread names for diagnostics, and the 15 bytes the system keeps.
  static constexpr std::string_view decode_thread_name = "scrivala.engine.matte.decode";
  static constexpr std::string_view worker_thread_prefix = "scrivala.engine.matte.vision.";
  static constexpr std::string_view system_decode_name = "matte.decode";
  static constexpr std::string_view system_worker_prefix = "matte.vision.";

  // A pipeline for mattes of width × height; `workers` 0 runs as 1. "Couldn't make a {}x{} frame pool" when
  // the size doesn't fit 32 bits or no pool of that size can be made.
  static Result<std::unique_ptr<MattePipeline>, MediaError> create(FrameSource frames, std::int64_t width,
                                                                   std::int64_t height,
                                                                   const AnalysisSettings& settings,
                                                                   std::size_t workers, bool independent_frames,
                                                                   SegmenterSource segmenters);
  MattePipeline(const MattePipeline&) = delete;
  MattePipeline& operator=(const MattePipeline&) = delete;
  // Stops the threads if `stop` wasn't called.
  ~MattePipeline();

  // Starts the decode thread and the workers. "Couldn't start the matte pipeline ({})" with the system's
  // reason when a thread can't be made; what had started is stopped by then.
  Result<void, MediaError> start();
  // Sets `stop`, drops every queued and finished frame, wakes all and joins every thread. Calling it again
  // does nothing more.
  void stop();

  Shared& shared() { return *shared_; }
  const AnalysisSettings& settings() const { return settings_; }
  const std::shared_ptr<encode::PixelPool>& pool() const { return pool_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::size_t workers() const { return workers_; }
  std::uint32_t motion_width() const { return motion_width_; }
  std::uint32_t motion_height() const { return motion_height_; }

 private:
  MattePipeline() = default;

  AnalysisSettings settings_;
  FrameSource frames_;
  SegmenterSource segmenters_;
  std::shared_ptr<encode::PixelPool> pool_;
  std::shared_ptr<Shared> shared_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::size_t workers_ = 1;
  std::uint32_t motion_width_ = 2;
  std::uint32_t motion_height_ = 2;
  bool independent_frames_ = false;
  std::mutex threads_mutex_;  // never held together with the shared mutex
  std::vector<std::thread> threads_;
};

}  // namespace corvelin::matte_job
