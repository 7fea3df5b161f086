/*
 * Sums a device's latency frames, turns them into a signed delay, and sets it on the sink once the
 * figures differ from the remembered ones.
 */
#include "record/sound/latency.h"

#include <cmath>

#include "record/take/take_clock.h"

namespace corvelin::record::sound {

Time delay_of(const DeviceLatency& reading, bool input_watch) {
  // Widened first, so the 32-bit figures can't wrap as they add up.
  std::uint64_t frames = std::uint64_t{reading.device_latency} + reading.safety_offset + reading.buffer_frames;
  if (!reading.input) frames += reading.stream_latency;
  const bool usable = reading.rate > 0 && std::isfinite(reading.rate);
  const Time delay = usable ? take_time_of_seconds(static_cast<double>(frames) / reading.rate) : Time{};
  return input_watch ? Time{} - delay : delay;
}

void DelayWatch::begin(const SoundSink& sink) {
  {
    const std::lock_guard lock(mutex_);
    last_.reset();
  }
  apply(sink);
}

void DelayWatch::apply(const SoundSink& sink) {
  std::unique_lock lock(mutex_);
  std::optional<DeviceLatency> reading = read_ ? read_() : std::nullopt;
  if (!reading || reading == last_) return;
  last_ = reading;
  // `last_` is already updated, so the sink is called without holding the mutex.
  lock.unlock();
  sink.set_delay(delay_of(*reading, input_));
}

}  // namespace corvelin::record::sound
