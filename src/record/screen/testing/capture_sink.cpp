/*
 * Copies samples into a log that a test can wait on. The output handler adds each sample or stop
 * under the log's mutex and wakes the waiters, and the readers take the same mutex.
 */
#include "record/screen/testing/capture_sink.h"

#include <cstring>

namespace corvelin::record::screen {

Colour colour_at(const KeptSample& sample, std::uint32_t x, std::uint32_t y) {
  // Pixel colours fill only the low 24 bits, so this value can't be mistaken for one.
  if (x >= sample.width || y >= sample.height) return 0xDEADBEEF;
  const std::uint8_t* p = sample.pixels.data() + (std::size_t{y} * sample.width + x) * 4;
  return (Colour{p[2]} << 16) | (Colour{p[1]} << 8) | p[0];
}

bool CaptureLog::wait(const std::function<bool(CaptureLog&)>& condition, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex);
  // The condition runs with the mutex held, so it must read the fields directly: complete_count()
  // and last_picture() lock the same mutex and would deadlock.
  return changed.wait_for(lock, limit, [&] { return condition(*this); });
}

std::size_t CaptureLog::complete_count() {
  const std::lock_guard lock(mutex);
  std::size_t n = 0;
  for (const KeptSample& s : samples) n += s.kind == FrameKind::complete;
  return n;
}

std::optional<KeptSample> CaptureLog::last_picture() {
  const std::lock_guard lock(mutex);
  for (auto it = samples.rbegin(); it != samples.rend(); ++it)
    if (it->kind == FrameKind::complete) return *it;
  return std::nullopt;
}

void LoggingOutput::sample(const ScreenSample& sample) {
  KeptSample kept;
  kept.kind = frame_status(sample).value_or(FrameStatus{}).kind;
  kept.seconds = sample.seconds;
  if (sample.image != nullptr) {
    const BgraImage& image = *sample.image;
    kept.width = image.width;
    kept.height = image.height;
    kept.pixels.resize(std::size_t{image.width} * image.height * 4);
    // Copied row by row because the source rows may be padded, while the kept ones are tight.
    for (std::uint32_t row = 0; row < image.height; ++row)
      std::memcpy(kept.pixels.data() + std::size_t{row} * image.width * 4, image.pixels + row * image.bytes_per_row,
                  std::size_t{image.width} * 4);
  }
  // Locked only once the pixels are copied, which keeps waiting tests from being held up.
  const std::lock_guard lock(log_->mutex);
  log_->samples.push_back(std::move(kept));
  log_->changed.notify_all();
}

void LoggingOutput::stopped(std::string reason, int code) {
  const std::lock_guard lock(log_->mutex);
  log_->stop = {std::move(reason), code};
  log_->changed.notify_all();
}

}  // namespace corvelin::record::screen
