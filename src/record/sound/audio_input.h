#pragma once
// The one seam between the sound sources and the machine's sound devices. Two sides: the microphones, which are
// the sound server's sources where one answers (PulseAudio, or PipeWire's PulseAudio service) and else what
// PortAudio reaches over ALSA, and the sound server that plays the machine's sound, whose monitors record it. The
// sources hold the rules (formats, times, delays, sentences); the backends only move bytes and figures. A
// scripted fake stands in for both in tests (record/sound/testing).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "record/sound/latency.h"
#include "record/sound/sample_format.h"

namespace corvelin::record::sound {

// A device that can record, as the recording room lists it.
struct InputDevice {
  std::string name;  // empty when it has none
  std::string id;    // never empty: "pulse:{source name}", or PortAudio's "{host API}:{device name}" (with
                     // " #2", " #3"... for repeated names)
  std::uint32_t index = 0;
  friend bool operator==(const InputDevice&, const InputDevice&) = default;
};

// How a microphone records by default.
struct InputConfig {
  std::optional<SampleFormat> format;  // none for a format not read here
  std::string format_name;             // the device layer's name of the format
  double rate = 0;
  std::uint16_t channels = 0;
  friend bool operator==(const InputConfig&, const InputConfig&) = default;
};

// A trouble the device layer reports while a microphone records. An overrun or underrun loses a little sound
// and the recording goes on; anything else means the device stopped.
struct InputTrouble {
  bool overrun_or_underrun = false;
  std::string_view text;  // the device layer's description, valid during the call
};

struct InputCallbacks {
  // One buffer of interleaved samples in the config's format, and the host time (seconds on `host_seconds`) at
  // which its first frame was recorded. On the device's real-time thread.
  std::function<void(std::span<const std::uint8_t> bytes, double host_time)> data;
  std::function<void(const InputTrouble& trouble)> trouble;
};

// A microphone's open stream; closed when released.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual Result<void, std::string> play() = 0;
  // A failure to pause is of no consequence: the stream is closed next.
  virtual void pause() = 0;
  // The figures the latency watch reads before every buffer: safe on the data callback's thread.
  virtual std::optional<DeviceLatency> latency() = 0;
};

class Microphones {
 public:
  virtual ~Microphones() = default;
  // The devices that can record, in the device layer's order.
  virtual std::vector<InputDevice> input_devices() = 0;
  // The default input's id: none when there is no default input, the empty text when it can't be named.
  virtual std::optional<std::string> default_input() = 0;
  // Whether the id names a connected device that can record.
  virtual bool can_record(const std::string& id) = 0;
  // The failure is the device layer's description.
  virtual Result<InputConfig, std::string> default_config(const std::string& id) = 0;
  // A stream at the config's rate and channel count, paused; the failure is the device layer's description.
  virtual Result<std::unique_ptr<InputStream>, std::string> open(const std::string& id, const InputConfig& config,
                                                                 InputCallbacks callbacks) = 0;
};

// One buffer of the machine's sound as the server delivers it.
struct ServerSound {
  SoundEncoding encoding;
  double rate = 0;
  std::uint32_t channels = 0;  // 0 counts as 1
  bool planar = false;
  std::span<const std::span<const std::uint8_t>> planes;
  std::optional<double> time;  // seconds on the host clock of its first frame; none when the server gave none
};

// Whose sound is recorded.
struct SoundChoice {
  std::optional<std::vector<std::int32_t>> apps;  // none: every application's
  bool excludes_own_audio = false;
};

struct SystemSoundHandler {
  // Every buffer, on the server's delivery thread; also once from `stop` with what was held back for mixing.
  std::function<void(const ServerSound& sound)> sample;
  // The figures of the default output, when they are first known and whenever they or the default output change.
  std::function<void(std::optional<DeviceLatency> output)> output;
  // The capture stopped by itself (the server went away); a sentence.
  std::function<void(const std::string& reason)> stopped;
};

// A running capture of the machine's sound.
class SystemCapture {
 public:
  virtual ~SystemCapture() = default;
  // Stops delivering, after handing over what it held back; the failure is the server's description.
  virtual Result<void, std::string> stop() = 0;
};

struct ServerFailure {
  bool no_server = false;  // the server could not be reached at all
  std::string text;        // the server's description
  friend bool operator==(const ServerFailure&, const ServerFailure&) = default;
};

// The default output device as the hear-yourself monitor sees it.
struct OutputFacts {
  std::string name;       // empty when it has none
  bool speakers = false;  // it plays through the machine's own speakers
  friend bool operator==(const OutputFacts&, const OutputFacts&) = default;
};

class SoundServer {
 public:
  virtual ~SoundServer() = default;
  // Starts recording the chosen sound; `apps` holds only processes that run. The handler's calls begin before
  // this returns.
  virtual Result<std::unique_ptr<SystemCapture>, ServerFailure> capture(const SoundChoice& choice,
                                                                        SystemSoundHandler handler) = 0;
  // None when there is no server or no default output.
  virtual std::optional<OutputFacts> default_output_facts() = 0;
};

}  // namespace corvelin::record::sound
