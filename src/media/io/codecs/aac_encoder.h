#pragma once
// What the muxer asks of an AAC encoder: interleaved float frames in, raw AAC access units (no ADTS
// header) out, and the facts the sample description and edit list are written from.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace corvelin::av::mux {

using AacPackets = std::vector<std::vector<std::uint8_t>>;

class AacEncoder {
 public:
  virtual ~AacEncoder() = default;
  // Takes interleaved frames at the encoder's rate and channel count; appends every access unit that is ready.
  virtual Result<void, std::string> encode(std::span<const float> samples, AacPackets& packets) = 0;
  // Flushes the encoder, appending the remaining access units.
  virtual Result<void, std::string> finish(AacPackets& packets) = 0;
  // The AudioSpecificConfig.
  virtual std::vector<std::uint8_t> config() const = 0;
  // Frames the encoder puts before the first real frame.
  virtual std::uint32_t priming() const = 0;
  // Bits per second.
  virtual std::uint32_t bit_rate() const = 0;
};

}  // namespace corvelin::av::mux
