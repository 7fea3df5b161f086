#pragma once
// Reading one complete JSON document. Errors carry the byte offset: "expected a value at byte 3".

#include <string_view>

#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/result.h"

namespace corvelin {

// Nesting deeper than this many levels of arrays and objects is refused.
inline constexpr int kMaxJsonDepth = 512;

// Parses a document. The text is checked for UTF-8 as parse_bytes does: C++ text carries no such promise.
Result<Json, DecodeError> parse(std::string_view text);
// Parses a document from bytes; bytes that are not UTF-8 fail with "not UTF-8".
Result<Json, DecodeError> parse_bytes(std::string_view bytes);

}  // namespace corvelin
