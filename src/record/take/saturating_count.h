#pragma once
// A count that stops at the largest value instead of wrapping, as the take's queues and writers keep them.

#include <cstdint>
#include <limits>

namespace corvelin::record {

constexpr std::uint64_t saturating_add_count(std::uint64_t a, std::uint64_t b) noexcept {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace corvelin::record
