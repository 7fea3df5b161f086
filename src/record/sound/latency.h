#pragma once
// Sound a device records reaches us later than it happened, and sound the machine plays is heard later than we
// see it. A capture does not move its chunks' times for that; its watch hands the take's sink a signed delay
// instead (negative for an input, positive for an output), and a new one whenever the device's figures change.
//
// The figures come from the device layer: for a microphone its stream's latency and buffer size, for the
// machine's own sound the default output's latency. Neither layer calls back when they change, so the watch
// reads them before every buffer (a copy of a few numbers) and tells the sink only when they differ.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "core/time/time.h"
#include "record/take/sources.h"

namespace corvelin::record::sound {

// One reading of a device's latency figures, in frames at `rate`.
struct DeviceLatency {
  double rate = 0;  // Hz; 0 when unknown
  std::uint32_t device = 0;
  std::uint32_t device_latency = 0;
  std::uint32_t stream_latency = 0;  // counts for outputs only
  std::uint32_t safety_offset = 0;
  std::uint32_t buffer_frames = 0;
  bool input = false;
  friend bool operator==(const DeviceLatency&, const DeviceLatency&) = default;
};

// The reading's frames (device latency, safety offset and buffer, plus the stream latency for an output reading)
// as time on the 48 kHz grid, 0 when the rate is not a positive number; negated for an input watch.
Time delay_of(const DeviceLatency& reading, bool input_watch);

class DelayWatch {
 public:
  // `read` picks the device: a fixed one for a microphone, whichever is the default output for the system sound.
  // None means no figures now; the sink's delay then stays as it was.
  using Read = std::function<std::optional<DeviceLatency>()>;

  DelayWatch(Read read, bool input) : read_(std::move(read)), input_(input) {}

  // Forgets the last reading, so a capture's new sink gets its delay from the first reading even when the
  // figures are the same as at the last start.
  void begin(const SoundSink& sink);
  // Reads the figures and sets the sink's delay when they differ from the last reading; before every buffer.
  void apply(const SoundSink& sink);

  bool input() const { return input_; }

 private:
  Read read_;
  bool input_;
  std::mutex mutex_;
  std::optional<DeviceLatency> last_;
};

}  // namespace corvelin::record::sound
