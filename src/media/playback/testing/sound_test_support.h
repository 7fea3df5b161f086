#pragma once
// A sound device for the viewer's tests (used by *_test.cpp files only): the test asks for its buffers from
// its own thread, so no sound card is needed.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/playback/audio_output.h"
#include "media/playback/clock.h"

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

 private:
  struct Stream final : OutputStream {
    explicit Stream(FakeDevice& device) : device(device) {}
    Result<void, std::string> start() override {
      ++device.starts;
      return {};
    }
    Result<void, std::string> pause() override { return {}; }
    FakeDevice& device;
  };

  std::mutex mutex_;
  RenderBuffer render_;
  DeviceFailure failure_;
};

// The host time at which the sound a playing stamp says was handed to the device runs out.
inline double handed_until(const Stamp& stamp) {
  return stamp.host_time + (stamp.handed - stamp.played) / static_cast<double>(kSamplesPerSecond);
}

}  // namespace corvelin::playback::testing_support
