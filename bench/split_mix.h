// A small deterministic generator for benchmark fixtures, so every run measures the same input.

#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // In [0, 1), from the top 53 bits.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  // In [0, n); n must not be 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t s_;
};

}  // namespace bench
