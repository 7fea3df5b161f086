#pragma once
// Sound devices for the viewer's tests (used by *_test.cpp files only), so no sound card is needed: one whose
// buffers the test asks for from its own thread, and a stand-in sound server that plays at real time.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/realtime/realtime_thread.h"
#include "media/playback/audio_output.h"
#include "media/playback/clock.h"

namespace corvelin::playback::testing_support {

class FakeDevice final : public AudioDevice {
 public:
  Result<OpenedOutput, OutputFailure> open(const OutputRequest&,
                                           const std::function<RenderBuffer(const OutputFormat&)>& render,
                                           DeviceFailure failure) override {
    {
      std::lock_guard lock(mutex_);
      render_ = render(OutputFormat{48'000, 2});
      failure_ = std::move(failure);
    }
    return OpenedOutput{std::make_unique<Stream>(*this), {48'000, 2}, device_text("Fake out", {48'000, 2})};
  }

  // One stereo buffer heard at `time`; false before the device was opened.
  bool play(std::vector<float>& buffer, double time) {
    std::lock_guard lock(mutex_);
    if (!render_) return false;
    if (reports_thread) player = realtime::this_thread_id();
    render_(buffer.data(), buffer.size() / 2, time);
    return true;
  }
  // Plays 10 ms buffers, each heard right after the one before, from host time `from` until `until` is
  // covered; the time the last one ends.
  double play_through(double from, double until) {
    std::vector<float> buffer(2 * 480);
    for (; from < until; from += 0.01) play(buffer, from);
    return from;
  }
  void fail() {
    std::lock_guard lock(mutex_);
    failure_("gone");
  }

  std::atomic<int> starts{0};
  // Set, the stream names the thread that last played a buffer as the one it calls back on (left unset, the
  // sound output never asks for real time for a test's own thread).
  std::atomic<bool> reports_thread{false};

 private:
  struct Stream final : OutputStream {
    explicit Stream(FakeDevice& device) : device(device) {}
    Result<void, std::string> start() override {
      ++device.starts;
      return {};
    }
    Result<void, std::string> pause() override { return {}; }
    std::optional<std::int64_t> render_thread() const override {
      const std::int64_t id = device.player;
      if (id == 0) return std::nullopt;
      return id;
    }
    FakeDevice& device;
  };

  std::atomic<std::int64_t> player{0};
  std::mutex mutex_;
  RenderBuffer render_;
  DeviceFailure failure_;
};

// A stand-in for a sound server, for the tests of sound under load: a thread of its own plays the stream's
// buffer at real time into what is heard, and tops the buffer up from the program's writer every 2 ms, as
// full as the stream asked for, except while the writer is held back (as a loaded machine holds back the
// program's threads). When the buffer runs dry the server plays silence and counts an underrun.
class StandInServer final : public AudioDevice {
 public:
  // Whether the writer is held back, at a time in seconds since the stream started.
  explicit StandInServer(std::function<bool(double)> held) : held_(std::move(held)) {}

  Result<OpenedOutput, OutputFailure> open(const OutputRequest& request,
                                           const std::function<RenderBuffer(const OutputFormat&)>& render,
                                           DeviceFailure) override {
    const OutputFormat format{48'000, 2};
    buffer_frames_ = request.buffer_frames
                         ? *request.buffer_frames
                         : static_cast<std::size_t>(std::lround(request.buffer_seconds * format.rate));
    return OpenedOutput{std::make_unique<Stream>(*this, render(format)), format, device_text("Stand-in", format)};
  }

  // The left channel heard, one value a frame, and the host time the first of them was heard.
  struct Heard {
    std::vector<float> left;
    double from = 0;
  };
  Heard heard() const {
    std::lock_guard lock(mutex_);
    return heard_;
  }
  std::uint64_t underruns() const { return underruns_.load(); }
  std::size_t buffer_frames() const { return buffer_frames_; }

 private:
  struct Stream final : OutputStream {
    Stream(StandInServer& server, RenderBuffer render) : server(server), render(std::move(render)) {}
    ~Stream() override {
      ending = true;
      if (thread.joinable()) thread.join();
    }
    Result<void, std::string> start() override {
      if (!thread.joinable()) thread = std::thread([this] { run(); });
      return {};
    }
    Result<void, std::string> pause() override { return {}; }
    std::uint64_t underruns() const override { return server.underruns_.load(); }

    void run() {
      const double t0 = host_now();
      {
        std::lock_guard lock(server.mutex_);
        server.heard_.from = t0;
      }
      std::deque<float> queued;  // left values waiting to be heard
      std::vector<float> buffer;
      std::uint64_t played = 0;
      while (!ending) {
        const double now = host_now();
        const auto due = static_cast<std::uint64_t>((now - t0) * 48'000);
        {
          std::lock_guard lock(server.mutex_);
          bool dry = false;
          for (; played < due; ++played) {
            if (queued.empty()) {
              dry = true;
              server.heard_.left.push_back(0);
              continue;
            }
            server.heard_.left.push_back(queued.front());
            queued.pop_front();
          }
          if (dry) ++server.underruns_;
        }
        if (!server.held_(now - t0) && queued.size() < server.buffer_frames_) {
          const std::size_t frames = server.buffer_frames_ - queued.size();
          buffer.assign(frames * 2, 0.0f);
          render(buffer.data(), frames, t0 + static_cast<double>(played + queued.size()) / 48'000);
          for (std::size_t i = 0; i < frames; ++i) queued.push_back(buffer[2 * i]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }

    StandInServer& server;
    RenderBuffer render;
    std::thread thread;
    std::atomic<bool> ending{false};
  };

  std::function<bool(double)> held_;
  std::size_t buffer_frames_ = 0;
  mutable std::mutex mutex_;
  Heard heard_;
  std::atomic<std::uint64_t> underruns_{0};
};

// The host time at which the sound a playing stamp says was handed to the device runs out.
inline double handed_until(const Stamp& stamp) {
  return stamp.host_time + (stamp.handed - stamp.played) / static_cast<double>(kSamplesPerSecond);
}

}  // namespace corvelin::playback::testing_support
