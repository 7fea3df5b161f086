#pragma once
// The take's picture source for a camera: it starts a camera feed into a small mailbox, encodes the pictures
// to H.264 on a thread of its own ("corvelin-record camera encoder") and hands the encoded samples, in order,
// to the take's movie queue, with notices of the pictures shed on the way. When the encoder falls behind, the
// oldest waiting pictures are dropped and counted, never the newest, so the recording stays current and the
// memory bounded.
//
// `ended` is the one-way switch: set by the first end (device loss, an encoder failure), by a failed start and
// at the end of `stop`; from then on pictures are refused and nothing more reaches the movie queue. Closing the
// mailbox is the orderly way out: the encoder encodes what waits, flushes the session and sends a last shed
// notice.
//
// Lock order: the mailbox, then the progress lock (a picture's arrival); no other path nests two of the locks.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "media/io/encode/encoder_session.h"
#include "record/camera/camera_devices.h"
#include "record/camera/camera_feed.h"
#include "record/capture/encoder/encoder_start.h"
#include "record/take/sources.h"

namespace corvelin::record::camera {

struct CameraSourceOptions {
  std::optional<std::int64_t> bit_rate;  // bits per second; chosen from the size when absent
  std::chrono::duration<double> first_picture_wait{5.0};
  double key_frame_interval = 1.0;  // seconds between key frames
  unsigned queue_depth = 3;         // pictures that may wait for the encoder
  bool honour_key_requests = true;
};

// What the source is built on besides its feed: the encoder chooser and the clock of its start.
struct CameraSourceSeams {
  SessionMaker sessions;              // `av::encoder_session` when empty
  std::shared_ptr<StartClock> clock;  // `steady_start_clock()` when empty
};

// The encoder's settings for a camera: H.264 High at an automatic level, in real time without reordering, the
// hardware encoder preferred, BT.709 tags, a key frame at least every `key_frame_interval` seconds and the
// given bit rate, else max(width x height x 3, 2,000,000).
av::EncoderSettings camera_encoder_settings(std::uint32_t width, std::uint32_t height, Rate rate,
                                            const CameraSourceOptions& options);

// How long each picture lasts: 1 / fps on the 48 kHz grid, with fps at least 1.
Time picture_duration(Rate rate);

// A picture waiting for the encoder.
struct WaitingPicture {
  Picture picture;
  Time time;
};

struct CameraMailbox {
  std::deque<WaitingPicture> waiting;  // oldest first
  std::vector<Time> key_requests;
  std::uint64_t shed = 0;  // dropped since the encoder last emptied the mailbox
  bool closed = false;
};

// The state the source, the feed's receiver and the encoder thread share.
struct CameraSourceShared {
  CameraSourceShared(std::uint32_t width, std::uint32_t height, unsigned queue_depth);

  // A picture from the feed: kept when it has the encoder's size (displacing the oldest when the mailbox is
  // full), else counted as shed.
  void frame(Picture picture, Time time);
  // A picture the feed couldn't read.
  void skipped();
  // The first call records the reason, tells the take through its movie queue and wakes everyone; later calls,
  // and calls after a failed start or `stop`, do nothing.
  void end(const std::string& reason);

  std::atomic<bool> ended{false};

  std::mutex mailbox_mutex;
  std::condition_variable pictures;
  CameraMailbox mailbox;

  std::mutex progress_mutex;
  std::condition_variable first_picture_seen;
  bool first_picture = false;
  std::optional<std::string> end_reason;

  const std::uint32_t width;
  const std::uint32_t height;
  const std::size_t limit;

  // Shed pictures by the number of the submitted picture they came before.
  std::mutex sheds_mutex;
  std::map<std::uint64_t, std::uint64_t> sheds;
  std::atomic<std::uint64_t> outputs{0};

  std::mutex sink_mutex;
  PictureSink sink;
};

class CameraSource final : public PictureSource {
 public:
  // Nothing starts yet.
  static std::unique_ptr<CameraSource> with_feed(std::shared_ptr<CameraFeed> feed, std::uint32_t width,
                                                 std::uint32_t height, Rate rate, std::string name,
                                                 CameraSourceOptions options, CameraSourceSeams seams = {});
  CameraSource(const CameraSource&) = delete;
  CameraSource& operator=(const CameraSource&) = delete;
  // Stops a running source.
  ~CameraSource() override;

  PictureTiming timing() override { return PictureTiming::steady; }
  // Starts the encoder thread (waiting up to 30 s for its session), then the feed, then waits up to
  // `first_picture_wait` for a first picture. A failed start leaves the feed stopped and the thread joined,
  // except after the 30 s, when the thread is left to end by itself.
  Result<void, std::string> start(PictureSink sink) override;
  void request_key_frame() override;
  void request_key_frame_from(Time from) override;
  // Stops the feed, lets the encoder finish what waits and flush, then ends the source.
  void stop() override;

  const std::string& name() const { return name_; }

 private:
  CameraSource(std::shared_ptr<CameraFeed> feed, std::uint32_t width, std::uint32_t height, Rate rate, std::string name,
               CameraSourceOptions options, CameraSourceSeams seams);

  CameraSourceOptions options_;
  std::string name_;
  std::shared_ptr<CameraFeed> feed_;
  std::shared_ptr<CameraSourceShared> shared_;
  std::uint32_t width_;
  std::uint32_t height_;
  Rate rate_;
  CameraSourceSeams seams_;
  std::mutex thread_mutex_;
  std::optional<std::thread> encoder_thread_;
};

}  // namespace corvelin::record::camera
