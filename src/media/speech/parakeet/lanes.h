#pragma once
// Four floats (or 32-bit integers) at once, through the vector extensions g++ and clang share, for the runner's
// inner loops that the compilers' cheap vectoriser leaves scalar (reductions, runtime counts, selects). The x86-64
// baseline has 16-byte vectors, so four lanes are what every machine runs.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvelin::lanes {

using Floats = float __attribute__((vector_size(16)));
using Ints = std::int32_t __attribute__((vector_size(16)));
inline constexpr std::size_t kCount = 4;

inline Floats load(const float* from) {
  Floats x;
  std::memcpy(&x, from, sizeof x);
  return x;
}
inline void store(float* to, Floats x) { std::memcpy(to, &x, sizeof x); }

}  // namespace corvelin::lanes
