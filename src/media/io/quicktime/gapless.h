#pragma once
// Gapless-playback information of a sound track: encoder priming, filler at the end and the valid samples.

#include <cstdint>

namespace corvelin::av::quicktime {

struct Gapless {
  std::int64_t priming = 0;
  std::int64_t remainder = 0;
  std::int64_t valid_samples = 0;

  friend bool operator==(const Gapless&, const Gapless&) = default;
};

}  // namespace corvelin::av::quicktime
