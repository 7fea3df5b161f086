#pragma once
// A sound device for the viewer's tests (used by *_test.cpp files only): the test asks for its buffers from
// its own thread, so no sound card is needed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/playback/audio_output.h"
#include "media/playback/clock.h"
#include "media/playback/realtime_thread.h"

namespace corvelin::playback::testing_support {

class FakeDevice final : public AudioDevice {
 public:
  std::optional<OpenedOutput> open(const std::function<RenderBuffer(const OutputFormat&)>& render,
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
    if (reports_thread) player = this_thread_id();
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

// The host time at which the sound a playing stamp says was handed to the device runs out.
inline double handed_until(const Stamp& stamp) {
  return stamp.host_time + (stamp.handed - stamp.played) / static_cast<double>(kSamplesPerSecond);
}

}  // namespace corvelin::playback::testing_support
