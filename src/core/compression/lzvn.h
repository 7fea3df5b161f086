#pragma once
// LZVN, the byte-oriented LZ77 coding of LZFSE's "bvxn" blocks: opcodes that carry literals and matches, a
// match's distance at most 65535 bytes back and reused by the match-only opcodes, the payload ending in the
// eight-byte end-of-stream opcode (06 and seven zero bytes).

#include <cstdint>
#include <span>
#include <vector>

namespace corvelin::lzvn {

// The payload of the bytes: literal runs and matches found greedily (a four-byte hash of positions seen), written
// only with opcodes every LZVN decoder takes, then the end-of-stream opcode.
std::vector<std::uint8_t> encode(std::span<const std::uint8_t> bytes);

// Appends what the payload decodes to, which must be exactly `raw` bytes ending at its end-of-stream opcode, the
// last eight bytes of the payload; false for anything else (an undefined opcode, a literal or match running past
// either end, a match reaching before the first byte appended or with no distance yet). What was appended on
// failure is left for the caller to drop.
bool decode(std::span<const std::uint8_t> payload, std::size_t raw, std::vector<std::uint8_t>& out);

// The most bytes a payload of that size can decode to: a two-byte long match gives 271.
inline constexpr std::uint64_t kMostRawPerPayloadByte = 136;

}  // namespace corvelin::lzvn
