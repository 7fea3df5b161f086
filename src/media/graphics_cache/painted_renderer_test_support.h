#pragma once
// A renderer for the graphics cache's tests: frame i of its jobs is a known test pattern with alpha, and it can
// fail, throw, answer another size or nothing at chosen frames (used by *_test.cpp files only).

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics_cache::painted {

inline constexpr std::int64_t kFrame24 = 29'400'000;

// The pattern of frame i: premultiplied, with alpha varying by column and a band that moves with i.
inline text::Bitmap pattern(std::uint32_t width, std::uint32_t height, std::int64_t i) {
  text::Bitmap b;
  b.width = width;
  b.height = height;
  b.data.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = b.data.data() + (std::size_t{y} * width + x) * 4;
      const std::uint8_t a = static_cast<std::uint8_t>(x * 255 / std::max<std::uint32_t>(width - 1, 1));
      const bool band = (x / 4 + static_cast<std::uint32_t>(i)) % 3 == 0;
      p[0] = band ? a : 0;
      p[1] = static_cast<std::uint8_t>(a * y / std::max<std::uint32_t>(height, 1));
      p[2] = band ? 0 : a;
      p[3] = a;
    }
  }
  return b;
}

class PaintedRenderer final : public graphics::GraphicRenderer {
 public:
  std::optional<std::int64_t> fail_at;
  std::optional<std::int64_t> throw_at;
  bool wrong_size = false;
  std::chrono::milliseconds delay{0};

  std::string_view name() const override { return "painted"; }
  std::optional<graphics::GraphicStage> stage(const SceneClip&, const RenderScene&) const override {
    return graphics::GraphicStage::source;
  }
  std::string key_text(const SceneClip&, const RenderScene&) const override { return "painted"; }
  graphics::DrawnFrame draw(const graphics::GraphicJob& job, std::int64_t t) const override {
    const std::int64_t i = job.graphic.frame_duration > 0 ? (t - job.graphic.phase) / job.graphic.frame_duration : 0;
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    if (fail_at && i == *fail_at) return unexpected(std::string("frame ") + std::to_string(i) + " failed");
    if (throw_at && i == *throw_at) throw std::runtime_error("the pattern broke");
    if (wrong_size) return std::optional(pattern(job.graphic.width + 1, job.graphic.height, i));
    return std::optional(pattern(job.graphic.width, job.graphic.height, i));
  }
};

}  // namespace corvelin::graphics_cache::painted
