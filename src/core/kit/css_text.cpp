#include "core/kit/css_text.h"

#include <optional>

namespace corvelin {

namespace {

struct CssEscape {
  std::string_view text;
  std::size_t bytes;  // how much of the input it stands for
  bool hex;           // a hex escape, which a following hex digit or white space would extend
};

std::optional<CssEscape> escape_at(std::string_view rest) {
  switch (rest.front()) {
    case '\\': return CssEscape{"\\\\", 1, false};
    case '"': return CssEscape{"\\\"", 1, false};
    case '\n': return CssEscape{"\\a", 1, true};
    case '\r': return CssEscape{"\\d", 1, true};
    case '\f': return CssEscape{"\\c", 1, true};
    default: break;
  }
  if (rest.starts_with("\xE2\x80\xA8")) return CssEscape{"\\2028", 3, true};
  if (rest.starts_with("\xE2\x80\xA9")) return CssEscape{"\\2029", 3, true};
  return std::nullopt;
}

// A hex escape takes up to six hex digits and then swallows one white space character; the line breaks
// never follow one bare, as they are escaped themselves.
bool runs_on_into_hex_escape(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ' ' || c == '\t';
}

}  // namespace

void append_css_string(std::string& out, std::string_view text) {
  out += '"';
  bool after_hex = false;
  while (!text.empty()) {
    if (after_hex && runs_on_into_hex_escape(text.front())) out += ' ';
    if (const auto escape = escape_at(text)) {
      out += escape->text;
      after_hex = escape->hex;
      text.remove_prefix(escape->bytes);
    } else {
      out += text.front();
      after_hex = false;
      text.remove_prefix(1);
    }
  }
  out += '"';
}

}  // namespace corvelin
