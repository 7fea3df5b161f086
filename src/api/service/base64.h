#pragma once
// Standard Base64 with padding, for images carried inline in replies.

#include <string>
#include <string_view>

namespace corvelin {

std::string base64(std::string_view bytes);

}  // namespace corvelin
