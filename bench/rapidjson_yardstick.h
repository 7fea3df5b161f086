// RapidJSON as the yardstick of the JSON benchmarks: its DOM set to what our parser does (full-precision
// numbers, UTF-8 checked), allocating through operator new so the benchmarks' heap counter sees it.

#pragma once

#include <cstddef>
#include <cstring>
#include <new>

#include <rapidjson/document.h>

namespace bench {

struct NewAllocator {
  static const bool kNeedFree = true;
  void* Malloc(std::size_t size) { return size ? ::operator new(size) : nullptr; }
  void* Realloc(void* old, std::size_t old_size, std::size_t new_size) {
    if (new_size == 0) {
      Free(old);
      return nullptr;
    }
    void* block = ::operator new(new_size);
    if (old) std::memcpy(block, old, old_size < new_size ? old_size : new_size);
    Free(old);
    return block;
  }
  static void Free(void* p) { ::operator delete(p); }
};

using RapidDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<NewAllocator>, NewAllocator>;

// Parse flags matching ours: numbers read exactly, bytes that are not UTF-8 refused.
inline constexpr unsigned kRapidFullPrecision =
    rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag;

}  // namespace bench
