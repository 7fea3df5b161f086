#include "core/text/controls_escaped.h"

#include <fmt/format.h>

#include "core/json/utf8.h"

namespace corvelin {
namespace {

bool breaks_the_line_or_its_order(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // C0, DEL and C1 controls (NEL among them)
  switch (c) {
    case 0x061C:  // Arabic letter mark
    case 0x200E:  // left-to-right and right-to-left marks
    case 0x200F:
    case 0x2028:  // line and paragraph separators
    case 0x2029: return true;
    default: break;
  }
  return (c >= 0x202A && c <= 0x202E) ||  // embeddings, the pop and the overrides
         (c >= 0x2066 && c <= 0x2069);    // isolates and their pop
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
    if (breaks_the_line_or_its_order(c))
      append_escaped_character(out, c);
    else
      utf8::append(out, c);
  }
  return out;
}

}  // namespace corvelin
