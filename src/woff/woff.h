#pragma once
// WOFF 1.0 web fonts unpacked into the plain SFNT data the shaper reads. Other files (WOFF2 included) pass
// through unchanged.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace corvelin::text::woff {

// The SFNT font a WOFF 1.0 file wraps: tables in the WOFF directory's order, each at a multiple of 4 bytes,
// checksums copied, not recomputed. Nothing when the bytes are not a WOFF file that converts.
std::optional<std::vector<std::uint8_t>> to_sfnt(std::span<const std::uint8_t> data);

// The file's bytes, converted when they start with "wOFF"; nothing when the file cannot be read or does not
// convert.
std::optional<std::vector<std::uint8_t>> font_bytes(const std::filesystem::path& path);

}  // namespace corvelin::text::woff
