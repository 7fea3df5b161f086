#pragma once
// The take's picture source for the screen: it starts a screen feed into a mailbox of its own, encodes the
// pictures to H.264 on a thread of its own ("corvelin-record screen encoder") and hands the encoded samples, in
// order, to the take's movie queue, with notices of pictures shed on the way and of moments the screen stood
// still. A screen changes rarely, so the encoder does not encode a steady stream: it encodes each new picture,
// tells the take when the screen stood still, and encodes the last picture again only when the take wants a key
// frame and no new picture comes. Pictures of another size than the encoder's (a resized window) are scaled
// into it with black borders first.
//
// `ended` is the one-way switch: set by the first end (the target's loss, an encoder failure), by a failed start
// and at the end of `stop`; from then on pictures are refused and nothing more reaches the movie queue. Closing
// the mailbox is the orderly way out: the encoder encodes what waits, flushes the session, and announces the
// last still and shed count.
//
// No path holds two of the source's locks at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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
#include "record/capture/encoder/encoder_start.h"
#include "record/screen/screen_feed.h"
#include "record/screen/screen_plan.h"
#include "record/take/sources.h"

namespace corvelin::record {
class TakeClock;
}

namespace corvelin::record::screen {

// A picture waiting for the encoder: its BGRA rows as they came.
struct Captured {
  std::vector<std::uint8_t> pixels;
  std::size_t bytes_per_row = 0;
  Time time;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ScreenMailbox {
  std::optional<Time> newest;                    // the newest captured picture's time
  std::deque<Captured> captured;                 // oldest first
  std::deque<Time> stills;                       // moments nothing new showed; at most 64, the newest
  std::vector<std::vector<std::uint8_t>> spare;  // buffers to reuse; at most limit + 2
  std::vector<Time> key_requests;
  std::uint64_t shed = 0;  // dropped since the encoder last emptied the mailbox
  bool closed = false;
};

// The state the source, the feed's receiver, the encoder thread and the encoder's output share.
class ScreenSourceShared {
 public:
  explicit ScreenSourceShared(std::uint64_t queue_depth);

  // The feed's side. A picture is copied into a spare buffer outside the mailbox's lock; when `limit` pictures
  // wait already, the oldest is dropped and counted.
  void frame_pixels(std::uint32_t width, std::uint32_t height, Time time, const std::uint8_t* pixels,
                    std::size_t byte_count, std::size_t bytes_per_row);
  void still(Time time);
  // The first call tells the take through its movie queue and wakes the encoder; later calls do nothing.
  void end(const std::string& reason);
  void ignored() { ignored_samples.fetch_add(1); }
  void arrived(double) {}

  // A buffer back for reuse.
  void recycle(std::vector<std::uint8_t> buffer);

  std::atomic<bool> ended{false};
  std::mutex mailbox_mutex;
  std::condition_variable pictures;
  ScreenMailbox mailbox;

  // Announcements by the number of the submitted picture they come before.
  std::mutex sheds_mutex;
  std::map<std::uint64_t, std::uint64_t> sheds;
  std::mutex stills_mutex;
  std::map<std::uint64_t, Time> stills_before;

  const std::size_t limit;
  std::mutex sink_mutex;
  PictureSink sink;
  std::atomic<std::uint64_t> outputs{0};
  std::atomic<std::uint64_t> ignored_samples{0};  // diagnostics
};

// What the source is built on besides its feed and clock.
struct ScreenSourceSeams {
  SessionMaker sessions;              // `av::encoder_session` when empty
  std::shared_ptr<StartClock> clock;  // `steady_start_clock()` when empty
};

// The encoder's settings for a screen: the live H.264 table at the options' rate and key-frame interval.
av::EncoderSettings screen_encoder_settings(std::uint32_t width, std::uint32_t height,
                                            const ScreenSourceOptions& options);
// How long each picture lasts: 1 / max(rate, 1) on the 48 kHz grid.
Time screen_picture_duration(double rate);

class ScreenSource final : public PictureSource {
 public:
  // Nothing starts yet; width × height is the size the encoder is made for (the feed's planned size).
  static std::unique_ptr<ScreenSource> with_feed(std::shared_ptr<ScreenFeed> feed, std::uint32_t width,
                                                 std::uint32_t height, ScreenSourceOptions options,
                                                 std::shared_ptr<const TakeClock> clock, ScreenSourceSeams seams = {});
  ScreenSource(const ScreenSource&) = delete;
  ScreenSource& operator=(const ScreenSource&) = delete;
  // Stops a running source.
  ~ScreenSource() override;

  PictureTiming timing() override { return PictureTiming::changes; }
  // Starts the encoder thread (waiting up to 30 s for its session), then the feed. A failed start leaves the
  // feed not borrowed and the thread joined, except after the 30 s, when the thread is left to end by itself.
  Result<void, std::string> start(PictureSink sink) override;
  void request_key_frame() override;
  void request_key_frame_from(Time from) override;
  // Stops the feed, lets the encoder finish what waits and flush, then ends the source.
  void stop() override;

  const std::shared_ptr<ScreenSourceShared>& shared() const { return shared_; }

 private:
  ScreenSource(std::shared_ptr<ScreenFeed> feed, std::uint32_t width, std::uint32_t height, ScreenSourceOptions options,
               std::shared_ptr<const TakeClock> clock, ScreenSourceSeams seams);

  ScreenSourceOptions options_;
  std::shared_ptr<ScreenFeed> feed_;
  std::shared_ptr<const TakeClock> clock_;
  std::shared_ptr<ScreenSourceShared> shared_;
  std::uint32_t width_;
  std::uint32_t height_;
  ScreenSourceSeams seams_;
  std::mutex thread_mutex_;
  std::optional<std::thread> encoder_thread_;
};

// What the live hub learns of the screen encoder: whether it runs on hardware, its name, and whether the size is
// what keeps it off the hardware: a hardware encoder takes a 1280 × 720 picture at the same rate, but not this
// one. A machine without a hardware encoder has no size too large for one.
struct ScreenEncoderFacts {
  std::optional<bool> hardware;
  std::optional<std::string> name;
  bool beyond_hardware = false;
  friend bool operator==(const ScreenEncoderFacts&, const ScreenEncoderFacts&) = default;
};
// Makes and drops a session of the screen's settings (automatic bit rate, a key frame a second), and one of a
// 1280 × 720 picture when a larger one went to software.
Result<ScreenEncoderFacts, av::EncodeStatus> screen_encoder(std::uint32_t width, std::uint32_t height, double rate,
                                                            const SessionMaker& sessions = {});

}  // namespace corvelin::record::screen
