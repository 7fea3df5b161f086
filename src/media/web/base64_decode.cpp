/*
 * Looks each character up in a table built at compile time and gathers six bits per digit, giving
 * out a byte whenever eight are held.
 */
#include "media/web/base64_decode.h"

#include <array>
#include <cstdint>

namespace corvelin::web {

namespace {

constexpr std::array<std::int8_t, 256> base64_values() {
  std::array<std::int8_t, 256> values{};
  for (auto& v : values) v = -1;
  constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < digits.size(); ++i) values[static_cast<unsigned char>(digits[i])] = static_cast<std::int8_t>(i);
  return values;
}

}  // namespace

std::optional<std::string> base64_decoded(std::string_view text) {
  static constexpr auto values = base64_values();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Four digits carry three bytes; 2 or 3 left over give 1 or 2 more, but a single one has only 6
  // bits and can't fill a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    const std::int8_t v = values[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    held += 6;
    // After two digits 12 bits are held: the upper 8 go out and 4 stay for the next digit. Older
    // bits shift out of the unsigned word.
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<char>((bits >> held) & 0xFF));
    }
  }
  return out;
}

}  // namespace corvelin::web
