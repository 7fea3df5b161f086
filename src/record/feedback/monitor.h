#pragma once
// The hear-yourself monitor: the microphone played back to the speaker while the recording room is open, through
// a live copy of the room's voice chain when it has work to do, else (and whenever the chain can't start or
// keep up) raw. This is its control surface: the plan, where the sound goes (the default output device, or a
// diagnostic sink that writes a WAV file or only counts), the processor interface, the record the monitor's
// threads share, and the report. The sound path itself is in monitor_path.
//
// Lock order: the ring lock before the state lock; only `report` holds two.

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "core/params/voice_chain.h"
#include "core/time/time.h"
#include "record/feedback/monitor_path.h"

namespace corvelin::playback {
class AudioDevice;
class OutputStream;
}  // namespace corvelin::playback

namespace corvelin::record::feedback {

struct MonitorPlan {
  std::optional<VoiceChain> chain;  // none: the raw microphone
  bool denoise = false;             // false without a chain

  // The chain only when it processes (an enabled step other than loudness).
  static MonitorPlan through(const VoiceChain& chain, bool denoise);
  friend bool operator==(const MonitorPlan&, const MonitorPlan&) = default;
};

namespace monitor_output {
struct Device {
  friend bool operator==(const Device&, const Device&) = default;
};
struct SinkFile {
  std::filesystem::path path;
  friend bool operator==(const SinkFile&, const SinkFile&) = default;
};
struct SinkCount {
  friend bool operator==(const SinkCount&, const SinkCount&) = default;
};
}  // namespace monitor_output

struct MonitorOutput {
  std::variant<monitor_output::Device, monitor_output::SinkFile, monitor_output::SinkCount> kind;

  // CORVELIN_MONITOR_SINK ("count", or a path numbered per start), else CORVELIN_VIEWER_NO_OUTPUT (count),
  // else the device.
  static MonitorOutput from_environment();
  // "device", "sink {path}", "sink count".
  std::string describe() const;
  friend bool operator==(const MonitorOutput&, const MonitorOutput&) = default;
};

// The path used unchanged by the first start of the process, then "{stem}-{n}.{ext or wav}" beside it.
std::filesystem::path numbered(const std::filesystem::path& path);

class MonitorProcessor {
 public:
  virtual ~MonitorProcessor() = default;
  // Appends the processed samples to `after` and as many dry samples, delayed to line up, to `before`.
  virtual Result<void, std::string> process(std::span<const float> input, std::vector<float>& after,
                                            std::vector<float>& before) = 0;
  virtual std::uint64_t alignment() const = 0;
  virtual std::uint64_t design_delay() const = 0;
  virtual bool denoises() const = 0;
  virtual bool denoise_skipped() const = 0;
};

// The live voice chain, loading the denoise model when the chain wants it and denoising is planned.
ChainFactory voice_chain_factory();

enum class MonitorMode : std::uint8_t { raw = 0, loading = 1, chain = 2, fell_back = 3, unstarted = 255 };

struct MonitorState {
  std::deque<double> hop_ms;  // the newest 100
  std::optional<std::string> fell_back;
  std::optional<std::string> error;
  std::uint64_t design = 0;
  bool denoises = false;
  bool denoise_skipped = false;
  MonitorMode mode = MonitorMode::unstarted;
};

struct MonitorShared {
  std::mutex ring_mutex;
  Ring ring;
  std::mutex state_mutex;
  MonitorState state;
  std::mutex plan_mutex;
  std::uint64_t generation = 1;
  MonitorPlan plan;
  std::atomic<std::uint64_t> drops{0};
  std::atomic<bool> before{false};
  std::atomic<bool> stop{false};
};

struct MonitorReport {
  std::string output;
  MonitorMode mode = MonitorMode::raw;
  bool before = false;
  std::optional<std::pair<double, double>> delay;  // median and worst, ms
  double design_ms = 0;
  std::optional<double> chain_hop_ms;
  bool denoises = false;
  bool denoise_skipped = false;
  std::uint64_t underruns = 0;
  std::uint64_t drops = 0;
  std::uint64_t skips = 0;
  std::uint64_t frames = 0;
  std::optional<std::string> fell_back;
  std::optional<std::string> error;

  std::string describe() const;
};

std::string_view mode_word(MonitorMode mode);

// Times a monitor got as far as building a device stream, and monitor starts (which number the sink files).
std::atomic<std::uint64_t>& device_opens();
std::atomic<std::uint64_t>& monitor_starts();

struct MonitorDevices {
  std::shared_ptr<playback::AudioDevice> device;  // the system's default output when none
  MonitorClock clock;                             // host_seconds when none
};

// A running monitor's output: the device stream with the device's name, or the seam thread.
struct DeviceSink {
  std::unique_ptr<playback::OutputStream> stream;
  std::string name;
};
using MonitorSink = std::variant<DeviceSink, std::thread>;

class Monitor {
 public:
  static Result<Monitor, std::string> start(MonitorOutput output, MonitorPlan plan, ChainFactory factory,
                                            MonitorDevices devices = {});
  Monitor(Monitor&&) noexcept;
  Monitor& operator=(Monitor&&) noexcept;
  ~Monitor();

  // A callback for the microphone feed: interleaved stereo samples and the capture time of the first.
  using Tap = std::function<void(std::span<const float>, Time)>;
  Tap tap() const;
  void set_plan(MonitorPlan plan);
  void set_before(bool before);
  MonitorReport report() const;
  // Stops the threads and closes the output; again does nothing more.
  void halt();
  static void stop(Monitor monitor) { monitor.halt(); }

  std::uint64_t generation() const;
  const std::shared_ptr<MonitorShared>& shared() const { return shared_; }

 private:
  Monitor() = default;

  std::shared_ptr<ChunkQueue> sender_;
  std::optional<MonitorSink> sink_;
  MonitorOutput output_;
  std::shared_ptr<MonitorShared> shared_;
  std::optional<std::thread> thread_;
};

// What the user will hear on, and whether it is the machine's own speakers: CORVELIN_MONITOR_OUTPUT's made-up
// answers, none under CORVELIN_VIEWER_NO_OUTPUT, else the default output's facts.
std::optional<std::pair<std::string, bool>> default_output();

}  // namespace corvelin::record::feedback
