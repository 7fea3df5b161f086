#pragma once
// Bytes of a JSON value's text: up to 23 inline, longer ones on the heap, in three words in all, so a
// value holding a string or a number stays at four words and most parsed strings and numbers cost no
// allocation.

#include <compare>
#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace corvelin {
class Num;
}  // namespace corvelin

// In a namespace of its own: passing one to an unqualified call brings no other function of ours into the
// overload set.
namespace corvelin::json_text {

class CompactString {
 public:
  CompactString() noexcept { bytes_[kInline] = 0; }
  explicit CompactString(std::string_view t);
  CompactString(const CompactString& other);
  // A string moved from is left empty (the holder's own forms as they were). Moves and the destructor are
  // inline: a parsed value moves and ends once per string and number, and most of them hold no heap bytes.
  CompactString(CompactString&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.forget();
  }
  CompactString& operator=(const CompactString& other);
  CompactString& operator=(CompactString&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.forget();
    }
    return *this;
  }
  ~CompactString() { release(); }

  std::string_view view() const;
  const char* data() const { return view().data(); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return size() == 0; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }

  // Readers of JSON strings take them as either.
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }

  friend bool operator==(const CompactString& a, const CompactString& b) { return a.view() == b.view(); }
  friend bool operator==(const CompactString& a, std::string_view b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const CompactString& a, const CompactString& b) {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const CompactString& a, std::string_view b) { return a.view() <=> b; }
  friend std::ostream& operator<<(std::ostream& out, const CompactString& s);

 private:
  // Num keeps its integer and double forms in this storage, under tags of the last byte that no text uses.
  friend class corvelin::Num;

  static constexpr std::size_t kInline = sizeof(char*) + sizeof(std::size_t) + 7;
  static constexpr unsigned char kOnHeap = 0xFF;

  unsigned char tag() const { return static_cast<unsigned char>(bytes_[kInline]); }
  bool on_heap() const { return tag() == kOnHeap; }
  void store(std::string_view t);
  // Empties text whose bytes have gone elsewhere.
  void forget() noexcept {
    if (tag() <= kInline || on_heap()) bytes_[kInline] = 0;
  }
  void release() noexcept {
    if (on_heap()) release_heap();
  }
  void release_heap() noexcept;

  // Inline: the bytes, then their count in the last byte. On the heap: pointer and size, then kOnHeap.
  alignas(char*) char bytes_[kInline + 1];
};

}  // namespace corvelin::json_text

namespace corvelin {
using json_text::CompactString;
}  // namespace corvelin

template <>
struct fmt::formatter<corvelin::CompactString> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const corvelin::CompactString& s, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(s.view(), ctx);
  }
};
