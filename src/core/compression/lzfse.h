#pragma once
// A minimal LZFSE stream codec for data only this program writes and reads back (the check cache). The writer
// emits uncompressed blocks only, so the data is stored as it is inside the stream: "bvx-", the byte count as
// unsigned 32-bit little-endian, the bytes (at most 1 MiB a block), and the end marker "bvx$". The reader takes a
// run of such blocks up to the end marker; any other block kind, a short header, a count running past the end,
// bytes after the end marker or a missing end marker decode to nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace corvelin::lzfse {

// The largest block the writer makes.
inline constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// Larger output is refused: what the cache stores is far smaller.
inline constexpr std::uint64_t kMaxOutput = std::uint64_t{1} << 31;

// The stream; none when it would not fit in `capacity` bytes.
std::optional<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> bytes, std::size_t capacity);
// The bytes of a stream; none for empty input, empty output, a malformed stream or more than 2 GiB.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream);

}  // namespace corvelin::lzfse
