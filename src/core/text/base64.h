#pragma once
// Base64 with the standard alphabet and "=" padding: pictures carried inline in replies and messages, the keys
// of a WebSocket handshake, the screenshots a browser sends.

#include <optional>
#include <string>
#include <string_view>

namespace corvelin {

std::string base64(std::string_view bytes);

// The bytes of the text, read strictly: a length that is a multiple of 4 (the empty text gives nothing), only
// the standard alphabet, "=" only at the end of the last group and at most two of them, no white space. Any
// other text gives none. The unused bits of a padded group are not looked at.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace corvelin
