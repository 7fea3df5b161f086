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

}  // namespace corvelin::playback::testing_support
