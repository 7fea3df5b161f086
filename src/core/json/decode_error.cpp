/*
 * Writes a decode error as text, either as a dotted path with the message or as a quoted list of
 * steps.
 */
#include "core/json/decode_error.h"

namespace corvelin {

std::string DecodeError::to_string() const {
  // Returns early so that the message doesn't begin with ": ".
  if (path.empty()) return message;
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i) out += '.';
    out += path[i];
  }
  out += ": ";
  out += message;
  return out;
}

std::string DecodeError::debug_string() const {
  std::string out = "DecodeError { path: [";
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i) out += ", ";
    out += fmt::format("\"{}\"", path[i]);
  }
  out += fmt::format("], message: \"{}\" }}", message);
  return out;
}

}  // namespace corvelin
