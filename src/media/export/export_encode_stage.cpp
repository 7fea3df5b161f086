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

// Whether the feed has ended, for the stage to wait on.
struct FeedDone {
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
};

// Stops the encoder as stalled once it has shown no progress for `limit` seconds; looks every 2 s and sees
// `stop` within 100 ms.
void watch(VideoEncoder& encoder, const std::atomic<bool>& stop, double limit) {
  while (true) {
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (stop.load()) return;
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
  std::atomic<bool> stop_reader = false;
  std::atomic<bool> stop_watchdog = false;
  FeedDone feed_done;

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
    std::unique_lock lock(feed_done.mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    if (!feed_done.changed.wait_until(lock, deadline, [&] { return feed_done.done; })) {
      std::fputs("ZevedoVurudi: the export's frame reader is stuck; leaving it\n", stderr);
    }
  };

  Result<Loudness, ExportError> own = unexpected(ExportError::failed("the encoder produced nothing"));
  if (std::optional<av::EncodedFormat> format = encoder->wait_for_format()) {
    own = mux(file, *encoder, *format, std::move(sound), start, duration, ceiling_db, gain_db, progress_start);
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
  stop_watchdog = true;
  feeder.join();

  Result<Loudness, ExportError> result = std::move(own);
  if (!fed && (result || !is_cancelled())) result = unexpected(ExportError::of(fed.error()));
  watchdog.join();
  return result;
}

}  // namespace corvelin::render
