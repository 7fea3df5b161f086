#pragma once
// Memory for what views build every frame and drop the next: elements, their input and their state
// styles. A frame makes a few thousand of these, each alone, and frees them all together when the next
// tree replaces it; the general allocator keeps only a handful of equal blocks at hand and sends the rest
// through its slower bins, merging and splitting them every frame. Blocks given back here stay with the
// thread, in lists by size (multiples of 64 bytes up to 2 KiB), and the next frame takes them again.
// Larger blocks, and blocks beyond what a thread keeps, go to the general allocator as usual.
//
// A class takes its memory here by deriving from `ElementMemory`. Its alignment must not exceed that of
// the general allocator's blocks.

#include <cstddef>

namespace corvelin::ui {

namespace element_memory {

// A block of at least `size` bytes, aligned as the general allocator aligns.
void* take(std::size_t size);
// Gives back a block from take(size), on any thread.
void give_back(void* block, std::size_t size) noexcept;
// The blocks the calling thread keeps for reuse.
std::size_t kept();

}  // namespace element_memory

struct ElementMemory {
  static void* operator new(std::size_t size) { return element_memory::take(size); }
  static void operator delete(void* block, std::size_t size) noexcept { element_memory::give_back(block, size); }
};

}  // namespace corvelin::ui
