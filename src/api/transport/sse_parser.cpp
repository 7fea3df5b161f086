/*
 * Turns event stream lines into messages, one per "data:" line.
 */
#include "api/transport/sse_parser.h"

#include <utility>

#include "core/text/unicode_text.h"

namespace corvelin::http {

std::optional<SSEMessage> SSEParser::feed(std::string_view line) {
  if (line.empty() || line.front() == ':') return std::nullopt;
  if (line.starts_with("event:")) {
    event_ = trim_whitespace_and_newlines(line.substr(6));
    return std::nullopt;
  }
  if (line.starts_with("data:")) {
    // The name serves one message: after "event: edit", a first data line is "edit" and a second
    // is "message" again.
    SSEMessage message{std::exchange(event_, "message"), std::string(trim_whitespace_and_newlines(line.substr(5)))};
    return message;
  }
  return std::nullopt;
}

}  // namespace corvelin::http
