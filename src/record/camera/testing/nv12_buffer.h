#pragma once
// For tests: an NV12 picture in memory with padded rows, as a pool pads them, to write into and read back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "record/camera/camera_frame.h"

namespace corvelin::record::camera {

struct Nv12Buffer {
  std::uint32_t width, height;
  std::size_t stride;
  std::vector<std::uint8_t> luma, chroma;

  // Every byte, padding included, starts as `fill`.
  Nv12Buffer(std::uint32_t w, std::uint32_t h, std::size_t padding = 8, std::uint8_t fill = 0)
      : width(w),
        height(h),
        stride(w + w % 2 + padding),
        luma(stride * h, fill),
        chroma(stride * ((h + 1) / 2), fill) {}
  Nv12Target target() { return {luma.data(), stride, chroma.data(), stride, width, height}; }
  int y(std::size_t x, std::size_t row) const { return luma[row * stride + x]; }
  int cb(std::size_t x, std::size_t row) const { return chroma[row * stride + 2 * x]; }
  int cr(std::size_t x, std::size_t row) const { return chroma[row * stride + 2 * x + 1]; }
};

}  // namespace corvelin::record::camera
