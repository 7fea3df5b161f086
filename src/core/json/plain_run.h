#pragma once
// The bytes a JSON string holds as they are, both ways: the parser copies them without decoding and the
// writer without escaping. A run ends at a quote, a backslash or a control character.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvelin::json_text {

// Where the run of plain bytes that starts at `from` ends (the size of `s` when it runs to the end).
// Eight bytes at a time, then byte by byte.
inline std::size_t plain_run_end(std::string_view s, std::size_t from) {
  static_assert(std::endian::native == std::endian::little, "the steps read bytes as little-endian words");
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  std::size_t p = from;
  for (; s.size() - p >= 8; p += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + p, 8);
    const std::uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
    // A byte's high bit is set when it is zero in either, or below 0x20 in w (bytes of 0x80 and above
    // never are); a step holding none of them sets no high bit at all.
    const std::uint64_t special =
        (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((w - kOnes * 0x20) & ~w)) & kHigh;
    // A borrow can mark bytes above the first that ends the run, never one below it: in the little-endian
    // word the lowest mark is that byte.
    if (special) return p + static_cast<std::size_t>(std::countr_zero(special)) / 8;
  }
  while (p < s.size()) {
    const auto c = static_cast<unsigned char>(s[p]);
    if (c < 0x20 || c == '"' || c == '\\') break;
    ++p;
  }
  return p;
}

}  // namespace corvelin::json_text
