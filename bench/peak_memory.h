// Counts the bytes a benchmark holds on the heap, so memory goals can be measured beside time goals.
//
// Including this header replaces the global allocation operators, so include it from exactly one
// source file of a benchmark executable, and only in benchmarks that report peak memory.

#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench::peak_memory_detail {

inline std::atomic<std::int64_t> live{0};
inline std::atomic<std::int64_t> peak{0};

// Each block carries its size in a header, so deletes without a size are counted too.
constexpr std::size_t kHeader = alignof(std::max_align_t);

inline void* counted_new(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::int64_t now = live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
  std::int64_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

inline void counted_delete(void* p) noexcept {
  if (!p) return;
  void* block = static_cast<char*>(p) - kHeader;
  live.fetch_sub(static_cast<std::int64_t>(*static_cast<std::size_t*>(block)));
  std::free(block);
}

inline void* counted_new_or_null(std::size_t size) noexcept {
  try {
    return counted_new(size);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace bench::peak_memory_detail

namespace bench {

// The most bytes held at once while `work` runs, above what was held when it started.
template <class Work>
std::int64_t peak_bytes_during(Work&& work) {
  const std::int64_t before = peak_memory_detail::live.load();
  peak_memory_detail::peak.store(before);
  work();
  return peak_memory_detail::peak.load() - before;
}

}  // namespace bench

void* operator new(std::size_t size) { return bench::peak_memory_detail::counted_new(size); }
void* operator new[](std::size_t size) { return bench::peak_memory_detail::counted_new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return bench::peak_memory_detail::counted_new_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return bench::peak_memory_detail::counted_new_or_null(size);
}
void operator delete(void* p) noexcept { bench::peak_memory_detail::counted_delete(p); }
void operator delete[](void* p) noexcept { bench::peak_memory_detail::counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { bench::peak_memory_detail::counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { bench::peak_memory_detail::counted_delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { bench::peak_memory_detail::counted_delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { bench::peak_memory_detail::counted_delete(p); }
