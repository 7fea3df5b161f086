#pragma once
// Lines of a text as people and files write them.

#include <string_view>
#include <vector>

namespace corvelin {

// The lines of a text split at line feeds, a carriage return before a line feed dropped, with no line after a
// final line feed (so the empty text has none); views of the same text.
std::vector<std::string_view> lines_of(std::string_view text);

}  // namespace corvelin
