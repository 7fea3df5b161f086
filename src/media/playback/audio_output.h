#pragma once
// The viewer's sound device: the default output, played as 32-bit float at a chosen rate and channel count.
// Two devices: PortAudio's default output (over ALSA, PulseAudio or PipeWire) and a null device that never
// opens, so the viewer's clock runs on the host clock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"

namespace corvelin::playback {

// Called on the device's real-time thread for every buffer: `frames` interleaved frames to fill and the host
// time (seconds on `host_now`) at which the first of them will be heard. Must neither allocate nor block.
using RenderBuffer = std::function<void(float* buffer, std::size_t frames, double host_time)>;
// Called when the device fails while running.
using DeviceFailure = std::function<void(const std::string& message)>;

struct OutputFormat {
  double rate = 48'000;
  std::size_t channels = 2;
};

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual Result<void, std::string> start() = 0;
  virtual Result<void, std::string> pause() = 0;
  // The kernel's id of the thread the device calls back on, once it has called since it was started.
  virtual std::optional<std::int64_t> render_thread() const { return std::nullopt; }
};

struct OpenedOutput {
  std::unique_ptr<OutputStream> stream;  // paused
  OutputFormat format;
  std::string device;  // "{name}, {rate} Hz x {channels}"
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // The default output opened paused, or none (after one line on standard error when a device was there but
  // couldn't be used).
  // `render` is asked for the buffer filler once the format is chosen.
  virtual std::optional<OpenedOutput> open(const std::function<RenderBuffer(const OutputFormat&)>& render,
                                           DeviceFailure failure) = 0;
};

std::shared_ptr<AudioDevice> portaudio_device();
// PortAudio set up once for the process and left up (devices come and go with their users); the failure is
// PortAudio's text. Every PortAudio user calls it first.
Result<void, std::string> portaudio_ready();
std::shared_ptr<AudioDevice> null_device();

// "{name}, {rate} Hz x {channels}", the rate without decimals when whole.
std::string device_text(const std::string& name, const OutputFormat& format);

}  // namespace corvelin::playback
