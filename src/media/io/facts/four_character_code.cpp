/*
 * Turns a 32-bit code into text, highest byte first.
 */
#include "media/io/facts/four_character_code.h"

namespace corvelin::media_probe {

std::string four_character_code(std::uint32_t code) {
  std::string text(4, '\0');
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<unsigned char>(code >> (24 - 8 * i));
    // One unprintable byte makes the whole code decimal: 0x61766300 gives "1635148544".
    if (byte < 32 || byte > 126) return std::to_string(code);
    text[static_cast<std::size_t>(i)] = static_cast<char>(byte);
  }
  return text;
}

}  // namespace corvelin::media_probe
