/*
 * Keeps freed blocks in one process-wide list under a mutex: give_back adds to it, take removes
 * the first block of exactly the wanted size, and operator new and delete serve when the list
 * cannot. The lock covers only the list, not those calls.
 */
#include "app/seeing/recycled_bytes.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace corvelin::app::seeing::recycled_bytes {
namespace {

struct Stock {
  // Room for kMostKept entries up front means give_back's emplace_back does not reallocate, so
  // freeing a picture cannot throw for lack of memory.
  Stock() { blocks.reserve(kMostKept); }

  std::mutex mutex;
  std::vector<std::pair<std::uint8_t*, std::size_t>> blocks;  // guarded by mutex; at most kMostKept
};

// Never destroyed: pictures freed while the program ends still find it.
Stock& stock() {
  static Stock* const shared = new Stock;
  return *shared;
}

}  // namespace

std::uint8_t* take(std::size_t size) {
  Stock& s = stock();
  {
    const std::lock_guard lock(s.mutex);
    const auto found = std::find_if(s.blocks.begin(), s.blocks.end(), [&](const auto& b) { return b.second == size; });
    if (found != s.blocks.end()) {
      std::uint8_t* block = found->first;
      s.blocks.erase(found);
      return block;
    }
  }
  return static_cast<std::uint8_t*>(::operator new(size));
}

void give_back(std::uint8_t* block, std::size_t size) {
  if (block == nullptr) return;
  Stock& s = stock();
  {
    const std::lock_guard lock(s.mutex);
    if (s.blocks.size() < kMostKept) {
      s.blocks.emplace_back(block, size);
      return;
    }
  }
  ::operator delete(block);
}

std::size_t kept() {
  Stock& s = stock();
  const std::lock_guard lock(s.mutex);
  return s.blocks.size();
}

}  // namespace corvelin::app::seeing::recycled_bytes
