#pragma once
// Appending big-endian integers and four-character codes to a byte buffer, as every box field is written.

#include <cstdint>
#include <span>
#include <vector>

namespace corvelin::av::mux {

using Bytes = std::vector<std::uint8_t>;

inline void put8(Bytes& out, std::uint8_t v) { out.push_back(v); }
inline void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
inline void put32(Bytes& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v >> 16));
  put16(out, static_cast<std::uint16_t>(v));
}
inline void put64(Bytes& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v >> 32));
  put32(out, static_cast<std::uint32_t>(v));
}
inline void put_bytes(Bytes& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
// `count` zero bytes.
inline void put_zeros(Bytes& out, std::size_t count) { out.insert(out.end(), count, 0); }

}  // namespace corvelin::av::mux
