#pragma once
// Names of design tokens ("brand.accent", "type.body") and the clip tags that tie a field to one.

#include <optional>
#include <string>
#include <string_view>

namespace corvelin {

// What a use of a token expects.
enum class TokenKind { Colour, Font };

// True when the text splits at "." into two or more parts, each an ASCII letter followed by ASCII
// letters, digits, "-" or "_".
bool is_token_name(std::string_view text);

// The token a text refers to when the whole text is "{name}" with a token name inside.
std::optional<std::string> text_reference(std::string_view text);

// The kit tag of a field that follows a token: tag("color", "brand.accent") is "kit:color={brand.accent}".
std::string tag(std::string_view field, std::string_view token);

}  // namespace corvelin
