#pragma once
// Turns a failed decoding of a request into the sentence of a "badRequest" reply, naming the key path in
// the caller's terms ("commands[2].blade.at: expected a number").

#include <span>
#include <string>
#include <string_view>

#include "core/json/decode_error.h"

namespace corvelin {

struct ServiceError;

namespace decoding_error_text {

// Begins the message of a decode error that already holds the caller's finished sentence.
inline constexpr std::string_view kServiceMarker = "\x01service:";

std::string describe(const DecodeError& error);
// A few raw decoder messages said in the caller's words; any other message unchanged.
std::string underlying(std::string_view message);
// 'commands', '[2]', 'blade' print as 'commands[2].blade'.
std::string path(std::span<const std::string> components);
// Carries the error's sentence through a decoder, so that `describe` gives it back unchanged.
DecodeError passthrough(const ServiceError& error);

}  // namespace decoding_error_text
}  // namespace corvelin
