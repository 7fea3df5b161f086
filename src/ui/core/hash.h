#pragma once
// Hashes of values made of several parts: each part's hash mixed into the running one.

#include <cstddef>

namespace corvelin::ui {

inline std::size_t hash_combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

}  // namespace corvelin::ui
