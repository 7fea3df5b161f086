/*
 * Puts a text between double quotes, escaping quotes, backslashes and control characters in one
 * pass over its bytes.
 */
#include "app/timeline/quoted.h"

#include <fmt/format.h>

namespace corvelin::app::timeline {

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Plain char may be signed; bytes from 0x80 up would then be negative and pass the test below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", byte);
        } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
          // The C1 controls, U+0080 to U+009F, written in UTF-8 as 0xC2 and one byte.
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
          // Skips the pair's second byte, already printed.
          ++i;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace corvelin::app::timeline
