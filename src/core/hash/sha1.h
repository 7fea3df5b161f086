#pragma once
// SHA-1, for protocols that still name it (a WebSocket handshake's accept key); never for anything that must
// resist a forger.

#include <array>
#include <cstdint>
#include <string_view>

namespace corvelin {

using Sha1Digest = std::array<std::uint8_t, 20>;

Sha1Digest sha1(std::string_view bytes);

}  // namespace corvelin
