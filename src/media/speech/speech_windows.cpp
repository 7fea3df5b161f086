/*
 * Cuts a stream of samples into consecutive windows that neither overlap nor leave gaps. Samples
 * gather in a buffer that never grows past its capacity; each time it fills, the quietest block
 * near its end is looked up, the part before the cut goes out as a window, and the rest stays as
 * the start of the next one. A running count of samples handed out gives each window its start.
 * The remainder comes out only when the caller finishes, after the last push.
 */
#include "media/speech/speech_windows.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/numeric/saturating.h"

namespace corvelin {
namespace {

// Blocks on each side of a block that its smoothed loudness averages over (21 blocks, 210 ms at 10 ms).
constexpr std::size_t kSmoothingReach = 10;

std::size_t whole_samples(double seconds_of_rate) { return saturating_floor<std::size_t>(seconds_of_rate); }

}  // namespace

SpeechWindows SpeechWindows::create(double rate) {
  const std::size_t capacity = std::max<std::size_t>(1, whole_samples(rate * 30));
  const std::size_t tail = std::clamp<std::size_t>(whole_samples(rate * 8), 1, capacity);
  const std::size_t block = std::max<std::size_t>(1, whole_samples(rate * 0.01));
  return SpeechWindows(capacity, tail, block);
}

std::vector<SpeechWindow> SpeechWindows::push(std::span<const float> samples) {
  std::vector<SpeechWindow> windows;
  while (!samples.empty()) {
    const std::size_t take = std::min(capacity_ - buffer_.size(), samples.size());
    buffer_.insert(buffer_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
    samples = samples.subspan(take);
    if (buffer_.size() < capacity_) break;
    // The cut is at least one sample in, so every full buffer gives a window and the loop moves on.
    const std::size_t cut = quietest(buffer_, capacity_, capacity_ - tail_, capacity_, block_);
    const auto at = buffer_.begin() + static_cast<std::ptrdiff_t>(cut);
    windows.push_back(SpeechWindow{std::vector<float>(buffer_.begin(), at), consumed_});
    buffer_.erase(buffer_.begin(), at);
    consumed_ += cut;
  }
  return windows;
}

std::optional<SpeechWindow> SpeechWindows::finish() {
  if (buffer_.empty()) return std::nullopt;
  // The start is read before the count moves on, and the clear makes the moved-from buffer surely
  // empty.
  SpeechWindow last{std::move(buffer_), consumed_};
  buffer_.clear();
  consumed_ += last.samples.size();
  return last;
}

std::size_t SpeechWindows::quietest(std::span<const float> buffer, std::size_t length, std::size_t low,
                                    std::size_t high, std::size_t block) {
  const std::size_t n = std::min(length, buffer.size());
  const std::size_t result = std::min(n, high);
  if (block == 0 || result <= low || result - low <= block || n < block) return result;

  const std::size_t blocks = n / block;
  // Rounded up so that no searched block begins before `low`: with blocks of 10, a `low` of 505
  // starts at block 51. `last` is exclusive.
  const std::size_t first = low / block + (low % block != 0 ? 1 : 0);
  const std::size_t last = std::min(blocks, result / block);
  if (first >= last) return result;

  // Only the blocks the smoothing reaches are measured.
  const std::size_t measured_from = first > kSmoothingReach ? first - kSmoothingReach : 0;
  const std::size_t measured_to = std::min(blocks, last + kSmoothingReach);
  std::vector<double> level(measured_to - measured_from);
  for (std::size_t i = 0; i < level.size(); ++i) {
    const float* samples = buffer.data() + (measured_from + i) * block;
    double sum = 0;
    for (std::size_t s = 0; s < block; ++s) sum += static_cast<double>(samples[s]) * static_cast<double>(samples[s]);
    level[i] = sum / static_cast<double>(block);
  }

  std::vector<double> smoothed(last - first);
  for (std::size_t i = first; i < last; ++i) {
    // Near the ends of the buffer fewer blocks are averaged, and dividing by their real number
    // keeps those places from seeming quieter.
    const std::size_t from = i > kSmoothingReach ? i - kSmoothingReach : 0;
    const std::size_t to = std::min(blocks, i + kSmoothingReach + 1);
    double sum = 0;
    for (std::size_t j = from; j < to; ++j) sum += level[j - measured_from];
    smoothed[i - first] = sum / static_cast<double>(to - from);
  }

  std::optional<double> quietest_level;
  for (const double value : smoothed)
    if (!std::isnan(value) && (!quietest_level || value < *quietest_level)) quietest_level = value;
  if (!quietest_level) return result;
  const std::size_t k =
      static_cast<std::size_t>(std::find(smoothed.begin(), smoothed.end(), *quietest_level) - smoothed.begin());
  // With blocks of 10, `low` 500 and silence over samples 600 to 899, `first` is 50, `k` 20 and
  // `run` grows to 10, so the cut is (50 + 20 + 5) * 10 + 5 = 755.
  std::size_t run = 1;
  while (k + run < smoothed.size() && smoothed[k + run] == *quietest_level) ++run;

  // The middle of the run of equally quiet blocks, at the centre of a block.
  const std::size_t cut = (first + k + run / 2) * block + block / 2;
  // With blocks of one sample the centre can be `low` itself; the lower bound keeps the cut past
  // it.
  return std::clamp(cut, low + 1, result);
}

}  // namespace corvelin
