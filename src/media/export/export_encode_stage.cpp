#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/thread_name.h"
#include "media/analysis_model/analysis_results.h"
#include "media/composition/built_composition.h"
#include "media/composition/mix_meter.h"
#include "media/export/export_pipeline.h"
#include "media/export/sound_ahead.h"
#include "media/export/video_encoder.h"

namespace corvelin::render {
namespace {

// Takes the encoder out of the export state however the stage ends, so a later cancel no longer reaches it; the
// session goes with the run's last reference to the encoder.
class Release {
 public:
  explicit Release(ExportPipeline& pipeline) : pipeline_(pipeline) {}
  Release(const Release&) = delete;
  Release& operator=(const Release&) = delete;
  ~Release() { pipeline_.set_encoder(nullptr); }

 private:
  ExportPipeline& pipeline_;
};

// A flag set once, with waits that end as soon as it is set: the feed's end, which the stage waits for, and the
// watchdog's stop, which would otherwise hold the end of every export up to one of its naps.
struct Signal {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;

  void set() {
    {
      const std::lock_guard lock(mutex);
      done = true;
    }
    changed.notify_all();
  }
  // Whether the flag was set by the deadline.
  bool wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex);
    return changed.wait_until(lock, deadline, [&] { return done; });
  }
};

// Stops the encoder as stalled once it has shown no progress for `limit` seconds; looks every 2 s (twenty naps of
// 100 ms) and ends as soon as `stop` is set.
void watch(VideoEncoder& encoder, Signal& stop, double limit) {
  while (true) {
    for (int i = 0; i < 20; ++i) {
      if (stop.wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(100))) return;
    }
    if (encoder.seconds_since_progress() > limit) {
      encoder.abort(true);
      return;
    }
  }
}

}  // namespace

Result<Loudness, ExportError> ExportPipeline::encode(const std::filesystem::path& file,
                                                     const BuiltComposition& composition, Time read_from, Time start,
                                                     Time duration, Time frame_duration,
                                                     const std::shared_ptr<VideoEncoder>& encoder,
                                                     std::unique_ptr<MixOutput> sound, double gain_db,
                                                     std::optional<double> ceiling_db, double progress_start) {
  const Release release(*this);
  // The sound starts with the pictures, not when the first encoded picture lets the movie's tracks be made.
  const std::unique_ptr<SoundAhead> ahead = sound_ahead(std::move(sound), start, duration, ceiling_db, gain_db);
  std::atomic<bool> stop_reader = false;
  Signal stop_watchdog;
  Signal feed_done;

  Result<void, RenderError> fed = unexpected(RenderError{RenderError::ExportFailed{"the frame feed failed"}});
  auto run_feed = [&] {
    name_this_thread("ZevedoVurudi export encoder feed");
    try {
      fed = feed(composition, read_from, start, duration, start, frame_duration, *encoder, stop_reader);
    } catch (...) {
      // A feed that dies instead of returning keeps the failure set above.
    }
    encoder->finish();
    feed_done.set();
  };
  std::thread feeder;
  std::thread watchdog;
  try {
    feeder = std::thread(run_feed);
    watchdog = std::thread([&] { watch(*encoder, stop_watchdog, stall_limit); });
  } catch (const std::system_error&) {
    // Without either thread nothing can be written; the feed's result stays "the frame feed failed".
    stop_reader = true;
    encoder->abort(false);
    if (feeder.joinable()) feeder.join();
    return unexpected(ExportError::failed("the frame feed failed"));
  }

  auto stop_feed = [&] {
    stop_reader = true;
    if (!feed_done.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(10))) {
      std::fputs("ZevedoVurudi: the export's frame reader is stuck; leaving it\n", stderr);
    }
  };

  Result<Loudness, ExportError> own = unexpected(ExportError::failed("the encoder produced nothing"));
  if (std::optional<av::EncodedFormat> format = encoder->wait_for_format()) {
    own = mux(file, *encoder, *format, *ahead, start, duration, progress_start);
    stop_feed();
  } else {
    stop_feed();
    if (is_cancelled()) {
      own = unexpected(ExportError::cancelled());
    } else if (encoder->stalled()) {
      own = unexpected(ExportError::failed("reading the timeline stalled"));
    } else if (std::optional<RenderError> error = encoder->error()) {
      own = unexpected(ExportError::of(std::move(*error)));
    }
  }
  stop_watchdog.set();
  feeder.join();

  Result<Loudness, ExportError> result = std::move(own);
  if (!fed && (result || !is_cancelled())) result = unexpected(ExportError::of(fed.error()));
  watchdog.join();
  return result;
}

}  // namespace corvelin::render
