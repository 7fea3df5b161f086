#pragma once
// For tests: an output handler that keeps copies of what a stream hands it, and waits for what a test expects.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "record/screen/testing/xvfb_display.h"
#include "record/screen/x11_capture.h"

namespace corvelin::record::screen {

struct KeptSample {
  FrameKind kind = FrameKind::other;
  double seconds = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // BGRA rows of width × 4 bytes
};

// The colour (0xRRGGBB) of a picture's pixel.
Colour colour_at(const KeptSample& sample, std::uint32_t x, std::uint32_t y);

struct CaptureLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<KeptSample> samples;
  std::optional<std::pair<std::string, int>> stop;

  // Waits up to `limit` for the condition over the log (called under its lock).
  bool wait(const std::function<bool(CaptureLog&)>& condition, std::chrono::milliseconds limit);
  std::size_t complete_count();
  // The newest complete picture.
  std::optional<KeptSample> last_picture();
};

class LoggingOutput final : public OutputHandler {
 public:
  explicit LoggingOutput(std::shared_ptr<CaptureLog> log) : log_(std::move(log)) {}
  void sample(const ScreenSample& sample) override;
  void stopped(std::string reason, int code) override;

 private:
  std::shared_ptr<CaptureLog> log_;
};

}  // namespace corvelin::record::screen
