/*
 * Takes worked frames out of the pipeline's shared results strictly by frame number and encodes
 * one matte for each. write() moves a result out under the lock, then fills gaps, smooths and
 * encodes with the lock released. The smoother gives mattes back later than it takes them, so
 * frame times queue in times_ and append() pairs each matte with the oldest one. That pairing
 * needs the mattes to come out in the order they went in.
 */
#include "media/analysis/matte/matte_writing.h"

#include <utility>

#include "media/analysis/matte/matte_blender.h"
#include "media/analysis/matte/matte_pipeline.h"
#include "media/io/encode/encoded_movie_writer.h"
#include "media/io/frames/pixel_buffer.h"
#include "media/io/frames/pixel_pool.h"
#include "media/jobs/job_context.h"

namespace corvelin::matte_job {

MatteWriting::MatteWriting(MattePipeline& pipeline) : pipeline_(pipeline) {
  if (pipeline.settings().matte_steady) smoother_.emplace(pipeline.width(), pipeline.height());
}

Result<bool, MediaError> MatteWriting::write(std::uint32_t max_frames, av::EncodedMovieWriter& writer) {
  // Returns before looking at the pipeline, so true here doesn't prove that frames remain.
  if (max_frames == 0) return true;
  Shared& shared = pipeline_.shared();
  std::uint32_t appended = 0;
  while (true) {
    std::optional<Worked> worked;
    {
      std::unique_lock lock(shared.mutex);
      // Being done decoding isn't enough to stop waiting: with 10 frames decoded and next at 8,
      // frames 8 and 9 are still to come.
      shared.changed.wait(lock, [&] {
        return shared.error || shared.stop || shared.results.contains(shared.next) ||
               (shared.done && shared.next >= shared.decoded);
      });
      if (shared.error) return unexpected(*shared.error);
      if (shared.stop) return unexpected(cancellation_error());
      auto entry = shared.results.find(shared.next);
      if (entry != shared.results.end()) {
        worked = std::move(entry->second);
        shared.results.erase(entry);
        ++shared.next;
      }
      shared.changed.notify_all();
    }

    // After the wait, only the end of the frames leaves this empty. The mattes the smoother still
    // holds are all written now, without counting towards max_frames.
    if (!worked) {
      if (smoother_) {
        for (const Matte& matte : smoother_->finish()) {
          auto done = append(matte, writer);
          if (!done) return unexpected(std::move(done.error()));
        }
      }
      return false;
    }

    Matte matte;
    if (worked->matte) {
      matte = std::move(*worked->matte);
    } else {
      ++held_;
      // A gap before the first matte becomes all background.
      matte = last_ ? *last_ : Matte(std::size_t{pipeline_.width()} * pipeline_.height(), 0);
    }
    // Kept before smoothing, because the matte may be moved away below; a later gap therefore
    // repeats the unsmoothed matte.
    last_ = matte;
    times_.push_back(worked->time);

    if (!smoother_ || !worked->motion) {
      auto done = append(matte, writer);
      if (!done) return unexpected(std::move(done.error()));
      ++appended;
    } else {
      // The first pushes give nothing back, so more frames may be taken than appended: with a lag
      // of four, a first call for one frame takes five.
      for (const Matte& ready : smoother_->push(std::move(matte), std::move(*worked->motion))) {
        auto done = append(ready, writer);
        if (!done) return unexpected(std::move(done.error()));
        ++appended;
      }
    }
    if (appended >= max_frames) return true;
  }
}

Result<void, MediaError> MatteWriting::append(const Matte& matte, av::EncodedMovieWriter& writer) {
  const Time time = times_.front();
  times_.pop_front();
  av::libav::Frame picture = pipeline_.pool()->frame();
  if (!picture || !MatteBlender::copy(matte, pipeline_.width(), pipeline_.height(), *picture))
    return unexpected(MediaError::failed("Out of memory for matte frames"));
  std::optional<DecodedFrame> decoded = av::platform::PixelBuffer(std::move(picture), time.seconds()).decoded();
  if (!decoded) return unexpected(MediaError::failed("Out of memory for matte frames"));
  auto done = writer.append(std::move(*decoded), time);
  if (done) ++written_;
  return done;
}

}  // namespace corvelin::matte_job
