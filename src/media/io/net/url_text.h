#pragma once
// Turning typed or stored addresses into well-formed URL text. Text that is already percent-encoded is never
// encoded a second time.

#include <optional>
#include <string>
#include <string_view>

namespace corvelin::net {

// Appends one part of a URL (a path, a query or a fragment) percent-encoded. Bytes outside the ASCII letters,
// digits and "!$&'()*+,-./:;=?@_~" become "%XX"; a part that holds only such bytes and well-formed "%XX" escapes
// is appended unchanged.
void encode_url_part(std::string_view part, std::string& out);

// A well-formed URL text, or nothing: empty text, or an authority holding white space or one of "\"\\`<>^{|}".
// Scheme and authority are copied; path, query and fragment are each encoded as one part.
std::optional<std::string> url_from_string(std::string_view text);

}  // namespace corvelin::net
