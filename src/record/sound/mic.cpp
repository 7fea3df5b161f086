/*
 * Runs one microphone capture per thread, from opening the device to flushing the converter.
 * `MicSource::start` launches the thread and waits on a promise until `open_capture` has a playing
 * stream or an error. The thread then sleeps on its `StopSignal` while the device's callbacks
 * convert buffers and push them through `MicPipe` to the sink. `MicSource::stop` raises the signal
 * and joins, so the device is closed and the tail delivered when it returns.
 */
#include "record/sound/mic.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "core/thread_name.h"
#include "record/take/take_clock.h"

namespace corvelin::record::sound {

// Shared by the capture thread and `Running`, so it lives on when `start` drops its side and
// detaches an older capture. The flag makes an early raise count: a `wait` that begins after it
// returns at once.
struct MicSource::StopSignal {
  std::mutex mutex;
  std::condition_variable changed;
  bool stopped = false;

  void raise() {
    {
      const std::lock_guard lock(mutex);
      stopped = true;
    }
    changed.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return stopped; });
  }
};

namespace {

// The open stream, as far as the latency watch may see it: set once the stream exists, cleared before it closes.
struct StreamSlot {
  std::mutex mutex;
  InputStream* stream = nullptr;

  // The lock is held while the stream is asked, so `set(nullptr)` can't return in the middle of a
  // query, and the stream may be destroyed right after it.
  std::optional<DeviceLatency> latency() {
    const std::lock_guard lock(mutex);
    return stream ? stream->latency() : std::nullopt;
  }
  void set(InputStream* to) {
    const std::lock_guard lock(mutex);
    stream = to;
  }
};

struct OpenCapture {
  std::unique_ptr<InputStream> stream;
  std::shared_ptr<StreamSlot> slot;
  std::shared_ptr<MicPipe> pipe;
};

Result<OpenCapture, std::string> open_capture(Microphones& devices, const std::optional<std::string>& wanted,
                                              const SoundSink& sink) {
  std::string id;
  if (!wanted) {
    const std::optional<std::string> found = devices.default_input();
    if (!found) return unexpected(std::string("There's no microphone to record."));
    if (found->empty()) return unexpected(std::string("The microphone has no identifier to open it by."));
    if (!devices.can_record(*found)) return unexpected(std::string("The microphone couldn't be found."));
    id = *found;
  } else {
    if (!devices.can_record(*wanted)) return unexpected(std::string("That microphone isn't connected."));
    id = *wanted;
  }

  auto config = devices.default_config(id);
  if (!config) return unexpected(fmt::format("The microphone gives no format to record in: {}", config.error()));

  // The watch is built before the stream exists; until `slot->set` below, its latency question
  // gets no answer rather than a bad pointer.
  auto slot = std::make_shared<StreamSlot>();
  auto watch = std::make_shared<DelayWatch>([slot] { return slot->latency(); }, true);
  watch->begin(sink);
  const auto rate = saturating_cast<std::uint32_t>(std::round(config->rate));
  auto pipe = std::make_shared<MicPipe>(SoundConverter(rate, config->channels), watch);

  if (!config->format)
    return unexpected(fmt::format("The microphone delivers {}, which isn't read yet.", config->format_name));

  auto ended = std::make_shared<std::atomic<bool>>(false);
  InputCallbacks callbacks;
  callbacks.data = [format = *config->format, pipe, sink, scratch = std::make_shared<std::vector<float>>()](
                       std::span<const std::uint8_t> bytes, double host_time) {
    to_f32_into(format, bytes, *scratch);
    pipe->chunk(sink, *scratch, host_time);
  };
  callbacks.trouble = [ended, sink](const InputTrouble& trouble) {
    // An overrun or underrun costs some sound but the stream goes on. Any other trouble ends the
    // sink, and the exchange lets only the first one through.
    if (trouble.overrun_or_underrun) return;
    if (!ended->exchange(true)) sink.ended(fmt::format("The microphone stopped: {}", trouble.text));
  };
  auto stream = devices.open(id, *config, std::move(callbacks));
  if (!stream) return unexpected(fmt::format("The microphone couldn't be recorded: {}", stream.error()));
  slot->set(stream->get());
  if (auto played = (*stream)->play(); !played) {
    // The watch still shares the slot, and the stream is destroyed on this return, so the pointer
    // has to go first.
    slot->set(nullptr);
    return unexpected(fmt::format("The microphone couldn't be recorded: {}", played.error()));
  }
  return OpenCapture{std::move(*stream), std::move(slot), std::move(pipe)};
}

}  // namespace

void MicPipe::chunk(const SoundSink& sink, std::span<const float> samples, double callback_time) {
  const std::lock_guard lock(mutex_);
  watch_->apply(sink);
  for (const SoundChunk& out : converter_.push(samples, take_time_of_seconds(callback_time)))
    sink.sound(out.samples, out.time);
}

void MicPipe::flush(const SoundSink& sink) {
  const std::lock_guard lock(mutex_);
  for (const SoundChunk& out : converter_.flush()) sink.sound(out.samples, out.time);
}

MicSource::MicSource(std::optional<std::string> id, std::shared_ptr<Microphones> devices)
    : id_(std::move(id)), devices_(std::move(devices)) {}

MicSource::~MicSource() { stop(); }

Result<void, std::string> MicSource::start(SoundSink sink) {
  auto stop = std::make_shared<StopSignal>();
  std::promise<Result<void, std::string>> ready;
  std::future<Result<void, std::string>> answer = ready.get_future();
  std::thread thread;
  try {
    thread =
        std::thread([devices = devices_, id = id_, sink = std::move(sink), stop, ready = std::move(ready)]() mutable {
          name_this_thread("corvelin-record mic");
          try {
            auto opened = open_capture(*devices, id, sink);
            if (!opened) {
              ready.set_value(unexpected(std::move(opened.error())));
              return;
            }
            ready.set_value({});
            stop->wait();
            // The order matters: pausing stops the buffers, clearing the slot cuts off the watch
            // before the stream is destroyed, and the flush comes last so that no buffer follows
            // the converter's tail.
            opened->stream->pause();
            opened->slot->set(nullptr);
            opened->stream.reset();
            opened->pipe->flush(sink);
          } catch (...) {
            // The failure ends this capture alone; before the ready answer, `start` sees the thread end.
          }
        });
  } catch (const std::system_error& failure) {
    return unexpected(failure.code().message());
  }

  // This stands if the thread throws before it answers: the promise is destroyed with the thread's
  // closure, and `get` throws a `future_error` instead of waiting forever.
  Result<void, std::string> outcome = unexpected(std::string("The microphone's thread ended before it started."));
  try {
    outcome = answer.get();
  } catch (const std::future_error&) {
  }
  // A failed start leaves `running_` alone, so an older capture keeps recording.
  if (!outcome) {
    thread.join();
    return outcome;
  }
  const std::lock_guard lock(running_mutex_);
  if (running_) {
    // The older capture tears down by itself; nobody waits for it.
    running_->stop->raise();
    running_->thread.detach();
  }
  running_ = Running{std::move(stop), std::move(thread)};
  return {};
}

void MicSource::stop() {
  std::optional<Running> running;
  {
    // Swapping the capture out under the lock makes a second stop find nothing and keeps the slow
    // join outside the lock.
    const std::lock_guard lock(running_mutex_);
    running.swap(running_);
  }
  if (!running) return;
  running->stop->raise();
  if (running->thread.joinable()) running->thread.join();
}

}  // namespace corvelin::record::sound
