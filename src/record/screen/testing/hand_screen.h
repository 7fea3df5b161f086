#pragma once
// For tests: a screen feed the test drives by hand (it hands pictures and stills to whatever it was started
// with), and a movie queue's items read back in order.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "record/screen/screen_feed.h"
#include "record/take/movie_queue.h"

namespace corvelin::record::screen {

class HandScreen final : public ScreenFeed {
 public:
  Result<void, std::string> start(ScreenDeliver deliver) override {
    ++starts;
    if (refuse) return unexpected(*refuse);
    receiver = std::move(deliver);
    return {};
  }
  void stop() override {
    ++stops;
    receiver.reset();
  }
  Result<void, std::string> keep_windows_out(const std::vector<std::uint32_t>& ids) override {
    kept_out.push_back(ids);
    return {};
  }
  bool running() const { return receiver.has_value(); }

  // A picture of one BGRA colour.
  void picture(std::uint32_t width, std::uint32_t height, Time time, std::uint32_t bgra = 0xFF204080) {
    std::vector<std::uint32_t> pixels(std::size_t{width} * height, bgra);
    receiver->frame_pixels(width, height, time, reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size() * 4,
                           std::size_t{width} * 4);
  }

  std::optional<ScreenDeliver> receiver;
  std::optional<std::string> refuse;
  std::vector<std::vector<std::uint32_t>> kept_out;
  int starts = 0;
  int stops = 0;
};

// Everything the queue holds, in order.
inline std::vector<QueueItem> queue_items(MovieQueue& queue) {
  std::vector<QueueItem> items;
  for (;;) {
    auto taken = queue.take_next(std::chrono::milliseconds(0));
    auto* item = std::get_if<QueueItem>(&taken);
    if (item == nullptr) return items;
    items.push_back(std::move(*item));
  }
}

}  // namespace corvelin::record::screen
