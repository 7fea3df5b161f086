#pragma once
// A UTF-8 text indexed by UTF-16 units, the unit every text range of the system is counted in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::text {

struct Utf16Text {
  // Borrowed: the text must outlive this index.
  std::string_view text;
  // For every UTF-16 unit the byte offset of its code point (both units of a surrogate pair share one), then
  // the byte length: len + 1 entries. Each maximal ill-formed subpart counts as one U+FFFD unit at its first byte.
  std::vector<std::uint32_t> offsets;
  std::size_t len = 0;
  std::optional<std::size_t> first_newline;

  static Utf16Text create(std::string_view text);

  // The text as UTF-16 units, each ill-formed subpart one U+FFFD, unit for unit as `offsets` counts them.
  std::u16string units() const;

  // The UTF-8 bytes of the units [start, end).
  std::string_view slice(std::size_t start, std::size_t end) const {
    return text.substr(offsets[start], offsets[end] - offsets[start]);
  }
};

}  // namespace corvelin::text
