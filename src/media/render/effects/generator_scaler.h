#pragma once
// Shrinking a rendered RGBA frame on the processor: a separable windowed-sinc filter in linear light, one
// horizontal pass over the source rows and one vertical pass over the target rows, at most 9 taps a sample.

#include <cstdint>
#include <span>
#include <vector>

namespace corvelin::render {

struct Tap {
  std::uint32_t index = 0;  // source sample
  float weight = 0;
  friend bool operator==(const Tap&, const Tap&) = default;
};

// The kernel's widening for a shrink by `scale`: the scale floored to eighths, or the scale itself below 1/8.
double kernel_scale_for(double scale);

// For each of `count` output samples its source taps, weights summing to 1. Pixel centres meet: sample i sits
// at source position (i + 1/2) / scale − 1/2 (to 1/32 of a pixel); the kernel is three sinc lobes widened by
// 1 / kernel_scale but reaching less than 4.5 source samples either side; indexes outside 0...last repeat
// the edge.
std::vector<std::vector<Tap>> generator_taps(std::uint32_t count, double scale, double kernel_scale,
                                             std::uint32_t last);

// The 8-bit RGBA pixels (rows packed, straight alpha) shrunk from source_width x source_height to
// target_width x target_height. Sizes are at least 1 and the target is not larger than the source.
std::vector<std::uint8_t> generator_scaled(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                           std::uint32_t source_height, std::uint32_t target_width,
                                           std::uint32_t target_height);

}  // namespace corvelin::render
