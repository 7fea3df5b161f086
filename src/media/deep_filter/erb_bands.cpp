#include "media/deep_filter/erb_bands.h"

#include <cmath>
#include <cstdint>

namespace corvelin::deep_filter {

std::array<std::size_t, kErbBands> DeepFilter::erb_widths() {
  constexpr std::int64_t kBins = 481;
  constexpr std::int64_t kMinWidth = 2;
  // The ERB-scale value of 24 kHz over the number of bands, and the scale's inverse.
  constexpr float kStep = 1.3498677f;
  constexpr float kErbDivisor = 9.265f;
  constexpr float kErbHertz = 228.84552f;
  constexpr float kBinHertz = 50.0f;

  std::array<std::int64_t, kErbBands> widths{};
  std::int64_t previous = 0;
  std::int64_t over = 0;
  for (std::size_t i = 1; i <= kErbBands; ++i) {
    const float f = (std::exp(static_cast<float>(i) * kStep / kErbDivisor) - 1.0f) * kErbHertz;
    const auto bin = static_cast<std::int64_t>(std::round(f / kBinHertz));
    // Narrow low bands are widened to two bins; what they borrow is taken from the next band.
    std::int64_t width = bin - previous - over;
    previous = bin;
    if (width < kMinWidth) {
      over = kMinWidth - width;
      width = kMinWidth;
    } else {
      over = 0;
    }
    widths[i - 1] = width;
  }
  widths.back() += 1;  // the Nyquist bin
  std::int64_t total = 0;
  for (const std::int64_t w : widths) total += w;
  if (total > kBins) widths.back() -= total - kBins;

  std::array<std::size_t, kErbBands> counts{};
  for (std::size_t b = 0; b < kErbBands; ++b) counts[b] = static_cast<std::size_t>(widths[b] > 0 ? widths[b] : 0);
  return counts;
}

}  // namespace corvelin::deep_filter
