#pragma once
// JSON text: the compact form (no whitespace outside strings) and the pretty form (one member or element
// a line, two spaces a level, " : " between key and value, no newline at the end). Numbers read as text
// are written back canonically; a NaN or infinite double is written as null so the output always parses.

#include <string>
#include <string_view>

#include "core/json/json.h"

namespace corvelin {

std::string to_compact(const Json& v);
std::string to_pretty(const Json& v);
// Either layout with every slash inside strings (keys too) written as "\/".
std::string to_string_escaping_slashes(const Json& v, bool pretty);

void write_value(std::string& out, const Json& v, int depth, bool pretty);
void write_string(std::string& out, std::string_view s);

}  // namespace corvelin
