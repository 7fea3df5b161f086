#include "core/json/compact_string.h"

#include <cstring>
#include <ostream>

namespace corvelin::json_text {

namespace {

// Copies text of up to 24 bytes with fixed-size moves (two overlapping ones for most lengths)
// rather than a call to memcpy: parsed documents are mostly numbers and names of a few to 20 bytes.
void copy_short(char* dst, std::string_view t) {
  const char* src = t.data();
  const std::size_t n = t.size();
  if (n >= 16) {
    std::memcpy(dst, src, 16);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

}  // namespace

static_assert(sizeof(CompactString) == 3 * sizeof(void*));

CompactString::CompactString(std::string_view t) { store(t); }

void CompactString::store(std::string_view t) {
  if (t.size() <= kInline) {
    static_assert(kInline >= 16 && kInline <= 24);
    copy_short(bytes_, t);
    bytes_[kInline] = static_cast<char>(t.size());
    return;
  }
  char* data = new char[t.size()];
  std::memcpy(data, t.data(), t.size());
  const std::size_t size = t.size();
  std::memcpy(bytes_, &data, sizeof data);
  std::memcpy(bytes_ + sizeof data, &size, sizeof size);
  bytes_[kInline] = static_cast<char>(kOnHeap);
}

// Inline bytes (and whatever else a holder keeps under its own tags) are copied whole.
CompactString::CompactString(const CompactString& other) {
  if (other.on_heap())
    store(other.view());
  else
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
}

CompactString& CompactString::operator=(const CompactString& other) {
  if (this != &other) *this = CompactString(other);
  return *this;
}

void CompactString::release_heap() noexcept {
  char* data = nullptr;
  std::memcpy(&data, bytes_, sizeof data);
  delete[] data;
  bytes_[kInline] = 0;
}

std::string_view CompactString::view() const {
  if (!on_heap()) return std::string_view(bytes_, tag());
  const char* data = nullptr;
  std::size_t size = 0;
  std::memcpy(&data, bytes_, sizeof data);
  std::memcpy(&size, bytes_ + sizeof data, sizeof size);
  return std::string_view(data, size);
}

std::ostream& operator<<(std::ostream& out, const CompactString& s) { return out << s.view(); }

}  // namespace corvelin::json_text
