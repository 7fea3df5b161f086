#pragma once
// Memory for the plotted scopes. The colour view makes three new pictures of nearly a megabyte for every
// sample and drops them once they are shown, so each sample would take fresh pages from the system (which
// zeroes them one by one) as the allocator hands the last ones back. Blocks freed here go to a small shared
// stock instead, and the next picture of the same size takes one: a steady run of samples reuses the same
// few blocks. The stock holds at most two samples' worth; anything beyond goes back as usual.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvelin::app::seeing {

namespace recycled_bytes {

inline constexpr std::size_t kMostKept = 6;

// A block of exactly `size` bytes: one from the stock when it holds one of that size, else a new one.
std::uint8_t* take(std::size_t size);
// Gives back a block from take(size): into the stock while it has room, else to the system.
void give_back(std::uint8_t* block, std::size_t size);
// The blocks the stock holds.
std::size_t kept();

}  // namespace recycled_bytes

// Hands out bytes only: the stock's blocks are byte counts.
template <class T>
struct RecycledAllocator {
  static_assert(sizeof(T) == 1, "recycled blocks hold bytes");
  using value_type = T;

  RecycledAllocator() = default;
  template <class U>
  RecycledAllocator(const RecycledAllocator<U>&) {}
  T* allocate(std::size_t n) { return reinterpret_cast<T*>(recycled_bytes::take(n)); }
  void deallocate(T* block, std::size_t n) { recycled_bytes::give_back(reinterpret_cast<std::uint8_t*>(block), n); }

  template <class U>
  friend bool operator==(const RecycledAllocator&, const RecycledAllocator<U>&) {
    return true;
  }
};

using RecycledBytes = std::vector<std::uint8_t, RecycledAllocator<std::uint8_t>>;

}  // namespace corvelin::app::seeing
