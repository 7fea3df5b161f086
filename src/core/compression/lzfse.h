#pragma once
// An LZFSE stream codec for data this program writes and reads back (the check cache), in the stream format
// any LZFSE decoder reads. The writer compresses each block (at most 1 MiB) as an LZVN block: "bvxn", the
// block's byte count and its payload's, as unsigned 32-bit little-endian, then the LZVN opcodes ending in the
// end-of-stream opcode; a block that would not shrink is stored as it is ("bvx-", the byte count, the bytes).
// The end marker "bvx$" closes the stream. The reader takes a run of either block kind up to the end marker;
// the FSE-coded block kinds, a short header, a count running past the end, an opcode the format leaves
// undefined, a match reaching before the block's start, a block that decodes to another length than its
// header says, bytes after the end marker or a missing end marker decode to nothing.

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
