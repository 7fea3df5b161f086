#pragma once
// Standard Base64 read back into bytes, as the browser sends its pictures.

#include <optional>
#include <string>
#include <string_view>

namespace corvelin::web {

// The bytes of standard Base64 text (padding optional, no white space); none for any other character.
std::optional<std::string> base64_decoded(std::string_view text);

}  // namespace corvelin::web
