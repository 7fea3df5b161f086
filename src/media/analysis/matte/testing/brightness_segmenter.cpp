/*
 * Each frame is answered in a fixed order: the script's hook runs, the cost is spent, and then the
 * level either gets no answer or fills the whole mask.
 */
#include "media/analysis/matte/testing/brightness_segmenter.h"

extern "C" {
#include <libavutil/frame.h>
}

#include "media/io/frames/pixel_buffer.h"

namespace corvelin::testing {

std::uint8_t top_left_level(const AVFrame& frame) { return frame.data[0] == nullptr ? 0 : frame.data[0][0]; }

std::optional<PersonMask> BrightnessSegmenter::person(const av::platform::PixelBuffer& frame, MatteQuality) {
  const std::uint8_t level = top_left_level(frame.frame());
  if (script_->before) script_->before(level);
  if (script_->cost.count() > 0) {
    // Busy rather than asleep, so the cost takes a core as real segmentation would.
    const auto until = std::chrono::steady_clock::now() + script_->cost;
    while (std::chrono::steady_clock::now() < until) {
    }
  }
  if (script_->silent && script_->silent(level)) return std::nullopt;
  return PersonMask(ByteMask{std::vector<std::uint8_t>(16, level), 4, 4});
}

std::function<std::unique_ptr<PersonSegmenter>()> BrightnessSegmenter::source(SegmenterScript script) {
  // The segmenters this factory makes share one const script, so the script's functions are called
  // from each worker that has one and must bear concurrent calls if the workers run together.
  auto shared = std::make_shared<const SegmenterScript>(std::move(script));
  return [shared]() -> std::unique_ptr<PersonSegmenter> { return std::make_unique<BrightnessSegmenter>(shared); };
}

}  // namespace corvelin::testing
