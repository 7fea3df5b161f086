#pragma once
// The export's one compression session and the rendezvous around it: the frame feed hands pictures in, the
// session answers on its own thread, the muxing stage takes the samples out in order. The first failure is kept,
// and the time of the last sign of life lets a watchdog stop a stuck export.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/result.h"
#include "core/time/time.h"
#include "media/export/export_preset.h"
#include "media/io/encode/encoder_session.h"
#include "media/io/frames/decoded_frame.h"
#include "media/io/mux/encoded_sample.h"
#include "media/plan/render_error.h"

namespace corvelin::render {

// The compression session an export codec asks for (ProRes is 422 HQ).
av::VideoCodec video_codec(ExportCodec codec);

struct EncoderState {
  std::optional<RenderError> error;  // the first failure; later ones never replace it
  std::deque<av::EncodedSample> samples;
  std::chrono::steady_clock::time_point last_progress;
  std::uint64_t submitted = 0;  // frames handed to the session
  std::uint64_t completed = 0;  // frames answered: encoded, dropped or failed
  bool finished = false;        // no further frame comes
  bool aborted = false;         // takers get nothing more
  bool stalled = false;         // the abort came from the stall watchdog

  // Aborted, or finished with every frame answered and every sample taken.
  bool over() const { return aborted || (finished && completed == submitted && samples.empty()); }
};

class VideoEncoder {
 public:
  using SessionFactory = std::function<Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus>(
      const av::EncoderSettings&, av::OutputCallback)>;

  // What the session is asked for: key frames at least every two seconds, BT.709 tags, speed before quality
  // for HEVC and H.264; ProRes gets neither a bit rate nor a key-frame interval.
  static av::EncoderSettings settings(ExportCodec codec, std::uint64_t bit_rate, std::int64_t rate_numerator,
                                      std::int64_t rate_denominator, double width, double height);

  // "Export failed: no hardware {codec word} encoder ({status})" when no session starts. Without a factory the
  // session is the movie session of media/io/encode/choosers.h (H.264 split among encoders on a machine of many
  // cores).
  static Result<std::shared_ptr<VideoEncoder>, RenderError> create(ExportCodec codec, std::uint64_t bit_rate,
                                                                   std::int64_t rate_numerator,
                                                                   std::int64_t rate_denominator, double width,
                                                                   double height,
                                                                   const SessionFactory& factory = nullptr);

  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // How many pictures will be handed in, told before the first: the session may plan its work by it.
  void expect_frames(std::uint64_t frames);
  // Hands one picture in; ignored after an abort. A refusal is recorded, not returned.
  void encode(const DecodedFrame& frame, Time time, Time duration);
  // The same for a picture whose planes the session may read where they are; a session that takes no such
  // pictures is handed a copy of its planes instead.
  void encode(const av::platform::PixelBuffer& picture, Time time, Time duration);
  // Blocks until a sample is queued or the stream is over; the oldest sample, or none when over.
  std::optional<av::EncodedSample> next_encoded();
  // Blocks like next_encoded and leaves the sample queued: the oldest sample's format.
  std::optional<av::EncodedFormat> wait_for_format();

  void note_progress();
  double seconds_since_progress() const;
  bool stalled() const;
  // Stops the encoder for good and wakes every taker; queued samples are dropped with it.
  void abort(bool stall);
  std::optional<RenderError> error() const;
  // Waits for the session to answer every frame, then marks the stream finished.
  void finish();

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    EncoderState state;
  };

  explicit VideoEncoder(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  // Waits until a sample is queued or the stream is over; the lock stays held.
  void wait_for_sample(std::unique_lock<std::mutex>& lock) const;
  // Counts one picture in and hands it to the session through `hand`, recording a refusal.
  void hand_in(const std::function<Result<void, av::EncodeStatus>()>& hand);

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<av::EncoderSession> session_;
};

}  // namespace corvelin::render
