#pragma once
// For tests: the device seam played by the test. The microphones answer as scripted and hand the test the open
// stream's callbacks, which it calls as the device's threads would; the sound server records what it was asked
// for and lets the test deliver buffers, output figures and a stop notice.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "record/sound/audio_input.h"

namespace corvelin::record::sound {

class ScriptedMicrophones final : public Microphones {
 public:
  // What the test scripts, read when the source asks.
  struct Script {
    std::vector<InputDevice> devices;
    std::optional<std::string> default_input;
    std::map<std::string, Result<InputConfig, std::string>> configs;
    std::optional<std::string> open_failure;
    std::optional<std::string> play_failure;
    std::optional<DeviceLatency> latency;
  };

  explicit ScriptedMicrophones(Script script) : script_(std::move(script)) {}

  std::vector<InputDevice> input_devices() override;
  std::optional<std::string> default_input() override;
  bool can_record(const std::string& id) override;
  Result<InputConfig, std::string> default_config(const std::string& id) override;
  Result<std::unique_ptr<InputStream>, std::string> open(const std::string& id, const InputConfig& config,
                                                         InputCallbacks callbacks) override;

  // The device side of the stream last opened; false when no stream plays.
  bool feed(std::span<const std::uint8_t> bytes, double host_time);
  bool feed_floats(std::span<const float> samples, double host_time);
  bool trouble(bool overrun_or_underrun, std::string_view text);
  void set_latency(std::optional<DeviceLatency> latency);

  std::optional<std::string> opened_id() const;
  std::size_t streams_opened() const;
  bool playing() const;
  bool closed() const;  // the last stream was released

 private:
  struct Stream;
  friend struct Stream;

  mutable std::mutex mutex_;
  Script script_;
  InputCallbacks callbacks_;
  std::optional<std::string> opened_id_;
  std::size_t opened_ = 0;
  bool playing_ = false;
  bool closed_ = true;
};

class ScriptedSoundServer final : public SoundServer {
 public:
  std::optional<ServerFailure> capture_failure;
  std::optional<std::string> stop_failure;
  std::optional<OutputFacts> facts;
  // What `stop` hands over before it returns, as the server's held-back sound.
  std::vector<float> held_back;
  double held_back_time = 0;

  Result<std::unique_ptr<SystemCapture>, ServerFailure> capture(const SoundChoice& choice,
                                                                SystemSoundHandler handler) override;
  std::optional<OutputFacts> default_output_facts() override { return facts; }

  // The server side of the capture last started.
  void sample(const ServerSound& sound);
  void output(std::optional<DeviceLatency> figures);
  void stopped(const std::string& reason);

  std::optional<SoundChoice> choice() const;
  std::size_t captures() const;
  std::size_t stops() const;

 private:
  class Capture;
  friend class Capture;

  mutable std::mutex mutex_;
  SystemSoundHandler handler_;
  std::optional<SoundChoice> choice_;
  std::size_t captures_ = 0;
  std::size_t stops_ = 0;
};

// A buffer of interleaved float samples as the server would deliver it.
struct FloatSound {
  std::vector<float> samples;
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * sizeof(float)};
  }
};

}  // namespace corvelin::record::sound
