#pragma once
// The viewer's sound output. The owner (the UI thread, through the transport) queues feeds of the viewer mix,
// starts and stops; a control thread opens the device, passes commands to the device's render callback and
// idles the device; the callback plays the current feed's ring, resampled to the device rate, and stamps the
// playback clock for every buffer, so the picture can follow the sound heard. Without a device the control
// thread stamps the clock from the host clock and playback looks the same, silently.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/time/time.h"
#include "media/playback/audio_output.h"
#include "media/playback/clock.h"
#include "media/playback/sound_feed.h"

namespace corvelin::playback {

enum class FeedState { none, forward, reverse };

// What the control thread hands the render callback; the callback only tries the mutex.
struct Commands {
  struct PendingFeed {
    std::shared_ptr<Feed> feed;
    std::int64_t start = 0;
    bool reverse = false;
    std::uint64_t generation = 0;
  };

  std::mutex mutex;
  std::optional<std::uint64_t> stop;
  std::optional<PendingFeed> feed;
  bool play = false;
};

// The state of the device's render callback. Allocates nothing and never waits.
class Callback {
 public:
  Callback(std::size_t channels, double device_rate, std::shared_ptr<Clock> clock, std::shared_ptr<Commands> commands,
           std::shared_ptr<const std::atomic<bool>> before, bool muted);

  // Fills `frames` interleaved device frames heard from host time `time` on, and stamps the clock.
  void fill(float* buffer, std::size_t frames, double time);

 private:
  struct Pair {
    float left = 0;
    float right = 0;
  };
  void take_commands();
  Pair pull();

  std::size_t channels_;
  double step_;  // source frames per device frame
  std::shared_ptr<Feed> feed_;
  std::int64_t position_ = 0;
  std::uint64_t generation_ = 0;
  double played_ = 0;
  double phase_ = 0;
  Pair previous_;
  Pair next_;
  std::uint64_t skip_ = 0;  // source frames owed since the ring ran dry
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<Commands> commands_;
  std::shared_ptr<const std::atomic<bool>> before_;
  float blend_ = 0;  // 0 the after sound, 1 the before sound
  bool muted_;
  bool reverse_ = false;
  bool playing_ = false;
  bool start_requested_ = false;
};

// How the sound side asks for priority once a device is open, so that a loaded machine drops pictures before
// sound: the control thread asks for its own raised level, which the feed threads it starts inherit, and for
// real time for each thread the device calls back on. Tests stand in.
struct SoundPriorities {
  std::function<void()> control;
  std::function<void(std::int64_t thread_id)> callback;
};
SoundPriorities host_sound_priorities();

class ViewerAudio {
 public:
  // Muted when asked or when CORVELIN_VIEWER_MUTED is set; a muted output still runs the device and the clock.
  explicit ViewerAudio(bool muted, std::shared_ptr<AudioDevice> device = system_output_device(),
                       SoundPriorities priorities = host_sound_priorities());
  ~ViewerAudio();
  ViewerAudio(const ViewerAudio&) = delete;
  ViewerAudio& operator=(const ViewerAudio&) = delete;

  // Replaces the mix and lets go of the current feed.
  void load(ViewerMix mix);
  // Starts reading the mix at `start` in a direction, for a later `start` to play.
  void queue_feed(Time start, bool reverse);
  // Rate 0 stops; +1 and −1 play in that direction (reusing the queued feed when it starts within one sample
  // of `position`); any other rate is refused (true) and changes nothing.
  bool start(Time position, double rate);

  void set_before(bool on) { before_->store(on, std::memory_order_relaxed); }
  bool before() const { return before_->load(std::memory_order_relaxed); }
  // Whether the loaded mix carries an untreated sound for Before to play.
  bool has_before() const { return mix_ && mix_->before; }
  // The clock's stamp when it describes the latest feed or stop.
  std::optional<Stamp> current_stamp() const;
  // "{name}, {rate} Hz x {channels}" once the output is open.
  std::optional<std::string> device() const;
  // How often the sound server ran out of the viewer's sound since the output opened.
  std::uint64_t underruns() const;
  // Raised when the device failed while running.
  bool failed() const { return failed_->load(std::memory_order_relaxed); }

  FeedState feed_state() const { return feed_state_; }
  Time fed_position() const { return fed_position_; }
  std::uint64_t generation() const { return generation_; }
  bool playing() const { return playing_; }
  const Clock& clock() const { return *clock_; }

 private:
  class Output;
  void cancel_feed();

  std::unique_ptr<Output> output_;
  Time fed_position_;
  FeedState feed_state_ = FeedState::none;
  std::shared_ptr<Feed> feed_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<std::atomic<bool>> failed_;
  std::shared_ptr<std::atomic<bool>> before_;
  std::optional<ViewerMix> mix_;
  std::uint64_t generation_ = 0;
  bool playing_ = false;
  bool muted_ = false;
};

}  // namespace corvelin::playback
