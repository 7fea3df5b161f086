#include "core/text/controls_escaped.h"

#include <fmt/format.h>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

// Controls, the line and paragraph separators and the format characters: what breaks a line, reorders it or draws
// as nothing. The format characters include the bidirectional marks, embeddings, overrides and isolates.
bool breaks_the_line_or_hides(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // C0, DEL and C1 controls (NEL among them)
  if (c < 0xA0) return false;
  return c == 0x2028 || c == 0x2029 || is_format_character(c);
}

}  // namespace

void append_escaped_character(std::string& out, char32_t c) {
  switch (c) {
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    case U'\0': out += "\\0"; return;
    default: out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
  }
}

std::string controls_escaped(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const char32_t c = utf8::decode_next(name, i);
    // A backslash is doubled, so that a name holding the text "\u{1b}" never reads as an escaped ESC.
    if (c == U'\\')
      out += "\\\\";
    else if (breaks_the_line_or_hides(c))
      append_escaped_character(out, c);
    else
      utf8::append(out, c);
  }
  return out;
}

}  // namespace corvelin
