#pragma once
// The sound devices of the viewer and the hear-yourself monitor: the default output, played as 32-bit float at a
// chosen rate and channel count. A sound server's stream through libpulse, PortAudio's default output over ALSA
// for machines without a server, and a null device that never opens, so the viewer's clock runs on the host clock.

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

// What a user of the output asks of it. Never more than two channels: the sound is stereo at most, and more
// channels would only carry zeros.
struct OutputRequest {
  std::string name = "Playback";             // how a sound server lists the stream
  std::optional<std::size_t> buffer_frames;  // a small fixed buffer, where the device allows it
  double buffer_seconds = 0.08;              // otherwise the buffer asked of a sound server
};

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual Result<void, std::string> start() = 0;
  virtual Result<void, std::string> pause() = 0;
  // The kernel's id of the thread the device calls back on, once it has called since it was started.
  virtual std::optional<std::int64_t> render_thread() const { return std::nullopt; }
  // How often the sound server ran out of sound to play since the stream was opened (0 where it can't tell).
  virtual std::uint64_t underruns() const { return 0; }
};

struct OpenedOutput {
  std::unique_ptr<OutputStream> stream;  // paused
  OutputFormat format;
  std::string device;  // "{name}, {rate} Hz x {channels}"
};

// Why no output opened: there is none (nothing to say), no format it plays in, or it refused to open.
struct OutputFailure {
  enum class Kind { none, no_format, refused };
  Kind kind = Kind::none;
  std::string text;  // the sound layer's message
  friend bool operator==(const OutputFailure&, const OutputFailure&) = default;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // The default output opened paused. `render` is asked for the buffer filler once the format is chosen.
  virtual Result<OpenedOutput, OutputFailure> open(const OutputRequest& request,
                                                   const std::function<RenderBuffer(const OutputFormat&)>& render,
                                                   DeviceFailure failure) = 0;
};

// The machine's output: its PulseAudio-compatible sound server (PulseAudio or PipeWire's) through libpulse
// where one answers, else PortAudio's default output over ALSA.
std::shared_ptr<AudioDevice> system_output_device();
std::shared_ptr<AudioDevice> portaudio_device();
// A PulseAudio-compatible server's default output; `none` when no server answers.
std::shared_ptr<AudioDevice> sound_server_device();
// PortAudio set up once for the process and left up (devices come and go with their users); the failure is
// PortAudio's text. Every PortAudio user calls it first.
Result<void, std::string> portaudio_ready();
std::shared_ptr<AudioDevice> null_device();

// "{name}, {rate} Hz x {channels}", the rate without decimals when whole.
std::string device_text(const std::string& name, const OutputFormat& format);

}  // namespace corvelin::playback
