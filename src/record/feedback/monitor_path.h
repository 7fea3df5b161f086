#pragma once
// The hear-yourself monitor's sound path: the chunk queue from the microphone taps, the jitter ring that keeps
// a small steady lead between what the monitor loop writes and what the output reads (and measures the delay
// from capture to ear), the monitor loop that runs the voice chain hop by hop and falls back to the raw
// microphone, the seam thread that stands in for a device for the diagnostic sinks, and the device callback.
//
// All sound is mono 32-bit float at 48 kHz; times are seconds on the host clock.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/result.h"

namespace corvelin {
struct VoiceChain;
}

namespace corvelin::record::feedback {

inline constexpr double kMonitorRate = 48'000;

class MonitorProcessor;
struct MonitorShared;

// Builds a processor for a chain and the denoise flag, on the chain thread; thread-safe.
using ChainFactory =
    std::function<Result<std::unique_ptr<MonitorProcessor>, std::string>(const VoiceChain&, bool denoise)>;

// The host clock in seconds; injected so the loop's timings can be tested without waiting.
using MonitorClock = std::function<double()>;

// One diagnostic line on standard error: "corvelin-record: " and the text.
void monitor_line(const std::string& line);

struct Chunk {
  std::vector<float> samples;
  double time = 0;  // capture time of the first sample
};

// A bounded queue of chunks from any number of taps to the one monitor loop. Offers never wait.
class ChunkQueue {
 public:
  explicit ChunkQueue(std::size_t capacity) : capacity_(capacity) {}
  enum class Offer : std::uint8_t { taken, full, closed };
  Offer offer(Chunk chunk);
  // Waits up to `wait` for a chunk.
  std::optional<Chunk> take(std::chrono::milliseconds wait);
  // Everything waiting, thrown away.
  void clear();
  // The receiving end is gone: later offers are discarded.
  void close();
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Chunk> chunks_;
  std::size_t capacity_;
  bool closed_ = false;
};

// The jitter buffer. Callers hold the ring lock.
class Ring {
 public:
  static constexpr std::uint64_t kLead = 128;
  static constexpr std::uint64_t kFade = 240;
  static constexpr std::size_t kLatencies = 400;
  static constexpr std::uint64_t kWindow = 40;
  // A drift window whose lowest fill reached this is cut back to the lead.
  static constexpr std::uint64_t kTrimFrom = 161;

  // Fills `out` completely; `now` is when its first sample will be heard.
  void pull(std::span<float> out, double now);
  // Appends a hop's output, with the capture time of its first sample when known; `chunk_length` is the input
  // chunk's length, which sets the target.
  void write(std::span<const float> samples, std::optional<double> stamp, std::size_t chunk_length);
  // Fades out what is held over at most 240 samples and drops the rest; the caller fades its next output in.
  void switch_route();

  std::uint64_t target() const;
  std::size_t held() const { return samples_.size(); }
  bool primed() const { return primed_; }
  std::uint64_t written() const { return written_; }
  std::uint64_t read() const { return read_; }
  std::uint64_t underruns() const { return underruns_; }
  std::uint64_t skips() const { return skips_; }
  std::uint64_t frames() const { return frames_; }
  const std::deque<double>& latencies_ms() const { return latencies_; }
  const std::deque<std::pair<std::uint64_t, double>>& stamps() const { return stamps_; }
  const std::deque<float>& samples() const { return samples_; }

 private:
  void drop_front(std::uint64_t count);

  std::deque<float> samples_;
  std::deque<std::pair<std::uint64_t, double>> stamps_;
  std::deque<double> latencies_;
  std::uint64_t written_ = 0;
  std::uint64_t read_ = 0;
  std::uint64_t largest_chunk_ = 0;
  std::uint64_t fade_ = 0;
  std::uint64_t window_min_ = 0;
  std::uint64_t window_pulls_ = 0;
  std::uint64_t underruns_ = 0;
  std::uint64_t skips_ = 0;
  std::uint64_t frames_ = 0;
  bool primed_ = false;
};

// The monitor loop's state and one turn of it; `run_chain` turns it until `stop`.
class MonitorLoop {
 public:
  MonitorLoop(std::shared_ptr<MonitorShared> shared, std::shared_ptr<ChunkQueue> queue, ChainFactory factory,
              MonitorClock clock);
  MonitorLoop(const MonitorLoop&) = delete;
  MonitorLoop& operator=(const MonitorLoop&) = delete;
  ~MonitorLoop();

  // Sets the mode to raw; the first thing the thread does.
  void begin();
  // One turn: the plan, a pending build, then one chunk if one comes within `wait`.
  void turn(std::chrono::milliseconds wait);
  // One chunk through the route into the ring.
  void feed(Chunk chunk);

  bool running_processor() const;
  float mix() const { return mix_; }

 private:
  struct Build;
  void see_plan();
  void look_at_build();
  void switch_route();
  void fall_back(const std::string& message);

  std::shared_ptr<MonitorShared> shared_;
  std::shared_ptr<ChunkQueue> queue_;
  ChainFactory factory_;
  MonitorClock clock_;
  std::uint64_t seen_generation_ = 0;
  std::unique_ptr<MonitorProcessor> processor_;
  std::shared_ptr<Build> build_;
  std::uint64_t input_index_ = 0;
  std::uint64_t produced_ = 0;
  std::uint64_t start_index_ = 0;
  std::deque<std::pair<std::uint64_t, double>> input_stamps_;
  std::deque<double> ratios_;
  std::uint32_t late_ = 0;
  float mix_ = 0;
  std::uint64_t fade_ = 0;
  bool fell_back_ = false;
  std::vector<float> after_, before_, output_;
};

// The monitor thread's body: real-time scheduling asked for, then turns until `stop`.
void run_chain(std::shared_ptr<MonitorShared> shared, std::shared_ptr<ChunkQueue> queue, ChainFactory factory,
               MonitorClock clock);

// Starts the thread that paces the ring like a device, 64 samples every 1.333 ms, writing them to a WAV file
// and a time log at `path` (a `SinkFile`) or discarding them (`SinkCount`).
Result<std::thread, std::string> seam_thread(std::shared_ptr<MonitorShared> shared,
                                             std::optional<std::filesystem::path> path);

// The device callback's state: pulls the monitor samples a device buffer needs from the ring without waiting
// and spreads them over the device's frames and channels.
class DeviceRender {
 public:
  DeviceRender(std::shared_ptr<MonitorShared> shared, double rate, std::size_t channels);
  // `frames` interleaved frames to be heard at `time`.
  void render(float* buffer, std::size_t frames, double time);
  // Samples pulled for a buffer of `frames` frames.
  std::size_t wanted(std::size_t frames) const;

 private:
  std::shared_ptr<MonitorShared> shared_;
  double ratio_;
  std::size_t channels_;
  std::vector<float> scratch_;
};

}  // namespace corvelin::record::feedback
