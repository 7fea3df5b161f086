#pragma once
// Text written into CSS as a quoted string: a kit's token values and font family names.

#include <string>
#include <string_view>

namespace corvelin {

// Appends `text` as a double-quoted CSS string that no value can end early, nor the declaration around it.
// A backslash and a double quote are escaped with a backslash; a line feed, carriage return or form feed,
// and the line and paragraph separators U+2028 and U+2029, become hex escapes ("\a", "\2028"), followed by
// a space only when the next character would otherwise run on into the escape (a hex digit, a space or a
// tab). Everything else, invalid UTF-8 included, is copied as it is.
void append_css_string(std::string& out, std::string_view text);

}  // namespace corvelin
