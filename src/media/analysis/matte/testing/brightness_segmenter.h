#pragma once
// For tests and benchmarks: a person segmenter that finds the person in a frame's brightness. Its mask is 4 × 4
// of the frame's top-left luma level, so a grey frame gives a matte of its own level; a script chooses levels
// that get no answer, a fixed cost per frame and a hook that runs before each answer.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "media/analysis/matte/person_segmenter.h"

extern "C" {
struct AVFrame;
}

namespace corvelin::testing {

struct SegmenterScript {
  std::function<bool(std::uint8_t level)> silent;  // no answer for frames of these levels
  std::function<void(std::uint8_t level)> before;  // runs first, on the worker's thread
  std::chrono::microseconds cost{0};               // spent on each frame
};

class BrightnessSegmenter final : public PersonSegmenter {
 public:
  explicit BrightnessSegmenter(std::shared_ptr<const SegmenterScript> script) : script_(std::move(script)) {}

  std::optional<PersonMask> person(const av::platform::PixelBuffer& frame, MatteQuality quality) override;
  std::optional<PersonMask> person_instances(const av::platform::PixelBuffer&) override { return std::nullopt; }
  std::optional<PersonMask> foreground_subject(const av::platform::PixelBuffer&) override { return std::nullopt; }
  void fresh_state() override {}

  // A fresh segmenter of this script for every worker.
  static std::function<std::unique_ptr<PersonSegmenter>()> source(SegmenterScript script);

 private:
  std::shared_ptr<const SegmenterScript> script_;
};

// The top-left luma level of an 8-bit frame.
std::uint8_t top_left_level(const AVFrame& frame);

}  // namespace corvelin::testing
