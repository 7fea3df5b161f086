#include "ui/element_tree/element_memory.h"

#include <array>
#include <cstddef>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define CORVELIN_POISON_KEPT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVELIN_POISON_KEPT 1
#endif
#endif
#if defined(CORVELIN_POISON_KEPT)
#include <sanitizer/asan_interface.h>
#endif

namespace corvelin::ui::element_memory {
namespace {

// Under the address sanitizer a kept block is poisoned until it is taken again, so that a use after its
// element was freed is still caught while the block waits here.
#if defined(CORVELIN_POISON_KEPT)
void poison(void* block, std::size_t bytes) { ASAN_POISON_MEMORY_REGION(block, bytes); }
void unpoison(void* block, std::size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(block, bytes); }
#else
void poison(void*, std::size_t) {}
void unpoison(void*, std::size_t) {}
#endif

constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 32;  // blocks up to 2 KiB
// What a thread keeps at most, over every size: several frames' trees of the largest window.
constexpr std::size_t kMostBytes = std::size_t{16} << 20;

static_assert(kStep % alignof(std::max_align_t) == 0);

struct FreeBlock {
  FreeBlock* next;
};

// Plain data, so that a block given back while the thread ends (after `Drain` ran) still finds it.
struct Lists {
  std::array<FreeBlock*, kClasses> heads{};
  std::size_t bytes = 0;
  std::size_t blocks = 0;
  bool ended = false;
};

thread_local Lists lists;

// Hands what the thread keeps back to the general allocator when the thread ends.
struct Drain {
  ~Drain() {
    for (std::size_t c = 0; c < kClasses; ++c) {
      FreeBlock*& head = lists.heads[c];
      while (head != nullptr) {
        unpoison(head, (c + 1) * kStep);
        ::operator delete(std::exchange(head, head->next));
      }
    }
    lists.bytes = 0;
    lists.blocks = 0;
    lists.ended = true;
  }
};

void watch_thread_end() {
  thread_local Drain drain;
  (void)drain;
}

// The size class of a block of `size` bytes; kClasses when it has none.
std::size_t class_of(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }

}  // namespace

void* take(std::size_t size) {
  const std::size_t c = class_of(size);
  if (c >= kClasses) return ::operator new(size);
  if (FreeBlock* block = lists.heads[c]) {
    unpoison(block, (c + 1) * kStep);
    lists.heads[c] = block->next;
    lists.bytes -= (c + 1) * kStep;
    --lists.blocks;
    return block;
  }
  // Every block of a class has the class's size, so any of them serves any request of that class.
  return ::operator new((c + 1) * kStep);
}

void give_back(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  const std::size_t c = class_of(size);
  const std::size_t bytes = (c + 1) * kStep;
  if (c >= kClasses || lists.ended || lists.bytes + bytes > kMostBytes) {
    ::operator delete(block);
    return;
  }
  if (lists.blocks == 0) watch_thread_end();
  lists.heads[c] = ::new (block) FreeBlock{lists.heads[c]};
  poison(block, bytes);
  lists.bytes += bytes;
  ++lists.blocks;
}

std::size_t kept() { return lists.blocks; }

}  // namespace corvelin::ui::element_memory
