#include "core/text/controls_escaped.h"

#include <fmt/format.h>

#include <string>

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

bool visible(char32_t c) { return !breaks_the_line_or_hides(c) && !is_white_space(c); }

// The zero-width joiner and non-joiner are how emoji sequences ("👩‍💻") and the scripts that join letters
// (Persian, the Indic scripts) are written: between two visible characters they change only how those are drawn,
// never what the name reads as. Anywhere else they hide as any format character does.
bool joins_two_visible(const std::u32string& text, std::size_t i) {
  const char32_t c = text[i];
  if (c != 0x200C && c != 0x200D) return false;
  return i > 0 && i + 1 < text.size() && visible(text[i - 1]) && visible(text[i + 1]);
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
  std::u32string text;
  for (std::size_t at = 0; at < name.size();) text.push_back(utf8::decode_next(name, at));
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    // A backslash is doubled, so that a name holding the text "\u{1b}" never reads as an escaped ESC.
    if (c == U'\\')
      out += "\\\\";
    else if (breaks_the_line_or_hides(c) && !joins_two_visible(text, i))
      append_escaped_character(out, c);
    else
      utf8::append(out, c);
  }
  return out;
}

}  // namespace corvelin
