#pragma once
// Where a live feed offers pictures for the recording room's small preview of a camera or a screen. The feed asks
// `due` for every picture and offers only the pictures it answers yes to; the sink reads the planes in place,
// during the call, and keeps its own smaller copy. Called from the feed's delivery thread.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/time/time.h"

namespace corvelin::record {

class PreviewSink {
 public:
  virtual ~PreviewSink() = default;
  // Whether the preview takes a picture of this time.
  virtual bool due(Time time) = 0;
  // A 4:2:0 bi-planar picture (NV12): each plane's bytes with its bytes per row.
  virtual void offer_nv12(std::uint32_t width, std::uint32_t height, Time time, std::span<const std::uint8_t> luma,
                          std::size_t luma_bytes_per_row, std::span<const std::uint8_t> chroma,
                          std::size_t chroma_bytes_per_row) = 0;
  virtual void offer_bgra(std::uint32_t width, std::uint32_t height, Time time, std::span<const std::uint8_t> bytes,
                          std::size_t bytes_per_row) = 0;
};

}  // namespace corvelin::record
