/*
 * Folds each stereo frame into one value and repeats it across the track's channels.
 */
#include "media/io/mux/sound_channels.h"

#include <algorithm>

namespace corvelin::av::mux {

std::vector<float> from_stereo(std::span<const float> interleaved, std::size_t channels) {
  constexpr float kHalfRoot = 0.70710677f;
  // A leftover single sample is dropped: five values make two frames.
  const std::size_t frames = interleaved.size() / 2;
  std::vector<float> converted(frames * channels);
  for (std::size_t f = 0; f < frames; ++f) {
    std::fill_n(converted.begin() + static_cast<std::ptrdiff_t>(f * channels), channels,
                (interleaved[2 * f] + interleaved[2 * f + 1]) * kHalfRoot);
  }
  return converted;
}

}  // namespace corvelin::av::mux
