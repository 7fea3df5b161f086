#pragma once
// The text of a four-character code (a codec, a box type): its four characters when all print, else its
// decimal number. Codes are held as the number whose big-endian bytes are the characters.

#include <cstdint>
#include <string>

namespace corvelin::media_probe {

// 0x61766331 gives "avc1"; 1 gives "1".
std::string four_character_code(std::uint32_t code);

}  // namespace corvelin::media_probe
