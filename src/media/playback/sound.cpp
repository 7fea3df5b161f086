#include "media/playback/sound.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <thread>
#include <variant>

#include "core/numeric/saturating.h"
#include "core/realtime/realtime_thread.h"
#include "core/thread_name.h"

namespace corvelin::playback {
namespace {

using std::chrono::steady_clock;

void say(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

bool environment_has(const char* name) { return std::getenv(name) != nullptr; }

struct FeedMessage {
  bool reverse = false;
  std::int64_t start = 0;
  std::uint64_t generation = 0;
  std::shared_ptr<Feed> feed;
  ViewerMix mix;  // what the feed thread reads
};
struct PlayMessage {};
struct StopMessage {
  std::uint64_t generation = 0;
};
using Message = std::variant<FeedMessage, PlayMessage, StopMessage>;

// Unbounded: sending never waits on the control thread.
class Channel {
 public:
  void send(Message message) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(message));
    }
    wake_.notify_one();
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    wake_.notify_one();
  }

  enum class Received { message, timeout, closed };
  // Waits for a message until `until`; the message goes into `message`.
  Received receive(steady_clock::time_point until, Message& message) {
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, until, [this] { return closed_ || !queue_.empty(); });
    if (closed_) return Received::closed;
    if (queue_.empty()) return Received::timeout;
    message = std::move(queue_.front());
    queue_.pop_front();
    return Received::message;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Message> queue_;
  bool closed_ = false;
};

struct DeviceText {
  std::mutex mutex;
  std::optional<std::string> text;
  const OutputStream* stream = nullptr;  // for its underrun count; cleared before the stream goes
};

struct Shared {
  std::shared_ptr<Channel> channel;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<std::atomic<bool>> failed;
  std::shared_ptr<std::atomic<bool>> before;
  std::shared_ptr<DeviceText> device_text;
  std::shared_ptr<AudioDevice> device;
  SoundPriorities priorities;
  bool muted = false;
};

// The sound asked to be buffered ahead of the device: enough for a loaded machine's scheduling to leave the
// writer late now and then without the sound breaking; the clock takes it into account, so the picture keeps
// in step whatever it is.
constexpr double kOutputBuffer = 0.08;
// The stream is paused after this long without messages while nothing plays.
constexpr auto kIdle = std::chrono::seconds(30);
// How many feeds the control thread keeps alive after the owner let go of them.
constexpr std::size_t kRecentFeeds = 4;
// After the stream starts, how often and for how long the control thread looks for the thread it calls back on.
constexpr auto kLookForCallback = std::chrono::milliseconds(5);
constexpr auto kLookForCallbackFor = std::chrono::seconds(2);

void control(const Shared& shared) {
  name_this_thread("ZevedoVurudi viewer audio control");
  Clock& clock = *shared.clock;
  auto commands = std::make_shared<Commands>();
  std::optional<OpenedOutput> output;
  if (!environment_has("CORVELIN_VIEWER_NO_OUTPUT")) {
    OutputRequest request;
    request.name = "Viewer";
    request.buffer_seconds = kOutputBuffer;
    auto opened = shared.device->open(
        request,
        [&](const OutputFormat& format) -> RenderBuffer {
          auto callback = std::make_shared<Callback>(format.channels, format.rate, shared.clock, commands,
                                                     shared.before, shared.muted);
          return [callback](float* buffer, std::size_t frames, double time) { callback->fill(buffer, frames, time); };
        },
        [failed = shared.failed](const std::string& message) {
          say(fmt::format("ZevedoVurudi: the viewer's audio output: {}", message));
          failed->store(true);
        });
    if (opened) {
      output = std::move(*opened);
    } else if (opened.error().kind == OutputFailure::Kind::no_format) {
      say(fmt::format("ZevedoVurudi: the viewer has no audio output config ({}); its clock runs on the host clock",
                      opened.error().text));
    } else if (opened.error().kind == OutputFailure::Kind::refused) {
      say(fmt::format("ZevedoVurudi: the viewer's audio output wouldn't open ({}); its clock runs on the host clock",
                      opened.error().text));
    }
  }
  if (output) {
    {
      std::lock_guard lock(shared.device_text->mutex);
      shared.device_text->text = output->device;
      shared.device_text->stream = output->stream.get();
    }
    // The feed threads are started here, so they take this thread's level.
    if (shared.priorities.control) shared.priorities.control();
  }

  bool running = false;
  std::deque<std::shared_ptr<Feed>> recent;
  std::optional<FeedMessage> held;  // the feed played without a stream
  auto last_message = steady_clock::now();
  // The device's callback thread last asked for real time, and until when a new one is looked for.
  std::optional<std::int64_t> raised;
  auto look_until = steady_clock::now();
  const auto start_stream = [&] {
    if (auto started = output->stream->start(); !started)
      say(fmt::format("ZevedoVurudi: the viewer's audio output wouldn't start: {}", started.error()));
    running = true;
    raised.reset();  // a started stream may call back on a new thread
    look_until = steady_clock::now() + kLookForCallbackFor;
  };
  // Started at once, playing silence: a sound server takes a while to settle a new stream in (over a second
  // where another stream plays with a long buffer), which the first play would otherwise wait out.
  if (output) start_stream();
  Message message;
  for (;;) {
    bool looking = false;
    if (output && running) {
      const std::optional<std::int64_t> callback = output->stream->render_thread();
      if (callback && callback != raised && shared.priorities.callback) shared.priorities.callback(*callback);
      if (callback) raised = callback;
      looking = !callback && steady_clock::now() < look_until;
    }
    const auto wait = looking ? steady_clock::duration(kLookForCallback) : std::chrono::seconds(1);
    const auto received = shared.channel->receive(steady_clock::now() + wait, message);
    if (received == Channel::Received::closed) break;
    if (received == Channel::Received::timeout) {
      if (output && running && !clock.stamp().playing && steady_clock::now() - last_message > kIdle) {
        (void)output->stream->pause();
        running = false;
      }
      continue;
    }
    last_message = steady_clock::now();
    if (output && !running) start_stream();
    if (auto* feed = std::get_if<FeedMessage>(&message)) {
      start_feed_thread(feed->feed, std::move(feed->mix), feed->start, feed->reverse);
      recent.push_back(feed->feed);
      if (recent.size() > kRecentFeeds) recent.pop_front();
      if (output) {
        std::lock_guard lock(commands->mutex);
        commands->stop = feed->generation;
        commands->play = false;
        commands->feed = Commands::PendingFeed{feed->feed, feed->start, feed->reverse, feed->generation};
      } else {
        held = *feed;
      }
      clock.write({feed->start, 0, 0, feed->generation, feed->reverse, false});
    } else if (std::holds_alternative<PlayMessage>(message)) {
      if (output) {
        std::lock_guard lock(commands->mutex);
        commands->play = true;
      } else if (held) {
        const auto give_up = steady_clock::now() + std::chrono::milliseconds(500);
        while (!held->feed->ready.load(std::memory_order_acquire) && steady_clock::now() < give_up)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock.write({held->start, 0, host_now() + 0.1, held->generation, held->reverse, true});
      }
    } else {
      const std::uint64_t generation = std::get<StopMessage>(message).generation;
      if (output) {
        std::lock_guard lock(commands->mutex);
        commands->stop = generation;
        commands->play = false;
        commands->feed.reset();
      } else {
        Stamp stamp = clock.stamp();
        if (stamp.playing) {
          const auto moved = round_half_away<std::int64_t>(stamp.played_by(host_now()));
          stamp.position += stamp.reverse ? -moved : moved;
        }
        stamp.generation = generation;
        stamp.playing = false;
        clock.write(stamp);
        held.reset();
      }
    }
  }
  {
    std::lock_guard lock(shared.device_text->mutex);
    shared.device_text->stream = nullptr;
  }
  output.reset();
}

}  // namespace

Callback::Callback(std::size_t channels, double device_rate, std::shared_ptr<Clock> clock,
                   std::shared_ptr<Commands> commands, std::shared_ptr<const std::atomic<bool>> before, bool muted)
    : channels_(std::max<std::size_t>(channels, 1)),
      step_(static_cast<double>(kSamplesPerSecond) / device_rate),
      clock_(std::move(clock)),
      commands_(std::move(commands)),
      before_(std::move(before)),
      muted_(muted) {}

void Callback::take_commands() {
  std::unique_lock lock(commands_->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  if (commands_->stop) {
    generation_ = *commands_->stop;
    commands_->stop.reset();
    if (playing_) {
      const auto moved = round_half_away<std::int64_t>(played_);
      position_ += reverse_ ? -moved : moved;
    }
    feed_.reset();
    playing_ = false;
    start_requested_ = false;
  }
  if (commands_->feed) {
    Commands::PendingFeed pending = std::move(*commands_->feed);
    commands_->feed.reset();
    feed_ = std::move(pending.feed);
    position_ = pending.start;
    reverse_ = pending.reverse;
    generation_ = pending.generation;
    playing_ = false;
    start_requested_ = false;
    played_ = 0;
  }
  if (commands_->play) {
    commands_->play = false;
    start_requested_ = true;
  }
}

Callback::Pair Callback::pull() {
  if (!feed_) return {};
  Ring& ring = feed_->ring;
  if (skip_ > 0) {
    const std::uint64_t dropped = ring.discard(skip_);
    if (dropped < skip_) {
      skip_ = skip_ - dropped + 1;
      return {};
    }
    skip_ = 0;
  }
  // The sound keeps to the clock: a frame that isn't there yet is owed and dropped when it arrives.
  float frame[4] = {};
  if (!ring.pop(frame)) {
    ++skip_;
    return {};
  }
  const Pair after{frame[0], frame[1]};
  const Pair before = ring.channels() >= 4 ? Pair{frame[2], frame[3]} : after;
  constexpr float kBlendStep = 1.0f / 480;  // ten milliseconds from one sound to the other
  blend_ = before_->load(std::memory_order_relaxed) ? std::min(blend_ + kBlendStep, 1.0f)
                                                    : std::max(blend_ - kBlendStep, 0.0f);
  return {after.left + (before.left - after.left) * blend_, after.right + (before.right - after.right) * blend_};
}

void Callback::fill(float* buffer, std::size_t frames, double time) {
  take_commands();
  if (start_requested_ && feed_ && feed_->ready.load(std::memory_order_acquire)) {
    playing_ = true;
    start_requested_ = false;
    skip_ = 0;
    played_ = 0;
    phase_ = 0;
    previous_ = pull();
    next_ = pull();
  }
  // The stamp says how far this buffer reaches, so that the clock holds there if the device asks for no more.
  const double handed = playing_ ? played_ + static_cast<double>(frames) * step_ : 0;
  clock_->try_write({position_, playing_ ? played_ : 0, time, generation_, reverse_, playing_, handed});

  if (!playing_) {
    std::fill_n(buffer, frames * channels_, 0.0f);
    return;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    float* out = buffer + i * channels_;
    std::fill_n(out, channels_, 0.0f);
    if (!muted_) {
      const auto p = static_cast<float>(phase_);
      const float left = previous_.left + (next_.left - previous_.left) * p;
      const float right = previous_.right + (next_.right - previous_.right) * p;
      if (channels_ == 1) {
        out[0] = (left + right) * 0.5f;
      } else {
        out[0] = left;
        out[1] = right;
      }
    }
    played_ += step_;
    phase_ += step_;
    while (phase_ >= 1) {
      previous_ = next_;
      next_ = pull();
      phase_ -= 1;
    }
  }
}

class ViewerAudio::Output {
 public:
  explicit Output(Shared shared) : channel_(shared.channel), device_text_(shared.device_text) {
    try {
      thread_ = std::thread([shared = std::move(shared)] { control(shared); });
    } catch (const std::exception&) {
      // Messages go nowhere and nothing is stamped: the picture stays at the playhead.
    }
  }
  ~Output() {
    channel_->close();
    if (thread_.joinable()) thread_.join();
  }

  void send(Message message) { channel_->send(std::move(message)); }
  std::optional<std::string> device() const {
    std::lock_guard lock(device_text_->mutex);
    return device_text_->text;
  }
  std::uint64_t underruns() const {
    std::lock_guard lock(device_text_->mutex);
    return device_text_->stream ? device_text_->stream->underruns() : 0;
  }

 private:
  std::shared_ptr<Channel> channel_;
  std::shared_ptr<DeviceText> device_text_;
  std::thread thread_;
};

SoundPriorities host_sound_priorities() {
  return {[] { realtime::ask_raised_priority("viewer audio control"); },
          [](std::int64_t thread_id) { realtime::ask_realtime_for(thread_id, "viewer audio output"); }};
}

ViewerAudio::ViewerAudio(bool muted, std::shared_ptr<AudioDevice> device, SoundPriorities priorities)
    : clock_(std::make_shared<Clock>()),
      failed_(std::make_shared<std::atomic<bool>>(false)),
      before_(std::make_shared<std::atomic<bool>>(false)),
      muted_(muted || environment_has("CORVELIN_VIEWER_MUTED")) {
  output_ = std::make_unique<Output>(Shared{std::make_shared<Channel>(), clock_, failed_, before_,
                                            std::make_shared<DeviceText>(), std::move(device), std::move(priorities),
                                            muted_});
}

ViewerAudio::~ViewerAudio() {
  cancel_feed();
  output_.reset();
}

void ViewerAudio::cancel_feed() {
  if (feed_) feed_->cancel.store(true, std::memory_order_release);
  feed_.reset();
  feed_state_ = FeedState::none;
}

void ViewerAudio::load(ViewerMix mix) {
  mix_ = std::move(mix);
  cancel_feed();
}

void ViewerAudio::queue_feed(Time start, bool reverse) {
  cancel_feed();
  playing_ = false;
  const std::int64_t sample = av::audio::mix::mix_frame(start);
  ViewerMix mix;
  if (mix_)
    mix = *mix_;
  else
    mix.length = sample;  // nothing loaded: the feed ends at once
  auto feed = std::make_shared<Feed>(mix.before ? 4 : 2);
  ++generation_;
  // The control thread starts the feed's thread, which so inherits its raised level.
  output_->send(FeedMessage{reverse, sample, generation_, feed, std::move(mix)});
  fed_position_ = Time{saturating_mul(sample, Time::per_sample_48k)};
  feed_state_ = reverse ? FeedState::reverse : FeedState::forward;
  feed_ = std::move(feed);
}

bool ViewerAudio::start(Time position, double rate) {
  if (rate == 0) {
    cancel_feed();
    playing_ = false;
    ++generation_;
    output_->send(StopMessage{generation_});
    return false;
  }
  if (rate != 1 && rate != -1) return true;
  const FeedState direction = rate > 0 ? FeedState::forward : FeedState::reverse;
  const std::int64_t fed = av::audio::mix::mix_frame(fed_position_);
  const std::int64_t wanted = av::audio::mix::mix_frame(position);
  if (feed_state_ != direction || std::abs(fed - wanted) > 1) queue_feed(position, rate < 0);
  playing_ = true;
  output_->send(PlayMessage{});
  return false;
}

std::optional<Stamp> ViewerAudio::current_stamp() const {
  const Stamp stamp = clock_->stamp();
  if (stamp.generation != generation_) return std::nullopt;
  return stamp;
}

std::optional<std::string> ViewerAudio::device() const { return output_->device(); }

std::uint64_t ViewerAudio::underruns() const { return output_->underruns(); }

}  // namespace corvelin::playback
