#pragma once
// The microphone as a take's sound source and the recording room's live feed. Each start opens the device afresh
// (a source without an id follows whatever the default input is at that moment) on its own thread, "corvelin-
// record mic", which keeps the stream running until told to stop, then closes it and hands over what the
// converter still holds. The device's buffers become 48 kHz stereo chunks stamped with the host time at which
// they were recorded; the device's latency reaches the sink as a delay, through the watch, before the first
// chunk and whenever it changes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "core/result.h"
#include "record/sound/audio_input.h"
#include "record/sound/latency.h"
#include "record/sound/machine_microphones.h"
#include "record/sound/sound_convert.h"
#include "record/take/sources.h"

namespace corvelin::record::sound {

// What the device's data callback and the capture thread share, behind one lock: the lock is held for the whole
// of a buffer, hand-over to the sink included, so chunks reach the sink in order and never overlap.
class MicPipe {
 public:
  MicPipe(SoundConverter converter, std::shared_ptr<DelayWatch> watch)
      : converter_(std::move(converter)), watch_(std::move(watch)) {}

  // One device buffer (interleaved by the device's channels) recorded at `callback_time` seconds on the host
  // clock: the sink's delay brought up to date first, then the chunks it completes.
  void chunk(const SoundSink& sink, std::span<const float> samples, double callback_time);
  // What the converter still holds.
  void flush(const SoundSink& sink);

 private:
  std::mutex mutex_;
  SoundConverter converter_;
  std::shared_ptr<DelayWatch> watch_;
};

class MicSource final : public SoundSource {
 public:
  // `id` as the device listing gives it; none for the default input.
  explicit MicSource(std::optional<std::string> id, std::shared_ptr<Microphones> devices = machine_microphones());
  ~MicSource() override;
  MicSource(const MicSource&) = delete;
  MicSource& operator=(const MicSource&) = delete;

  // A microphone's chunks follow each other without holes.
  bool gaps() override { return false; }
  // Returns once the device records or has failed, with the sentence for the room.
  Result<void, std::string> start(SoundSink sink) override;
  // Stops the capture thread and waits until it has closed the device and flushed.
  void stop() override;

 private:
  struct StopSignal;
  struct Running {
    std::shared_ptr<StopSignal> stop;
    std::thread thread;
  };

  std::optional<std::string> id_;
  std::shared_ptr<Microphones> devices_;
  std::mutex running_mutex_;
  std::optional<Running> running_;
};

}  // namespace corvelin::record::sound
