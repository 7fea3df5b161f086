#pragma once
// The 64-bit FNV-1a hash: a cheap fingerprint of bytes, so that a stored result can tell whether its
// input changed (script texts, transcripts, the state of a clip). Not a cryptographic hash.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvelin {

class Fnv1a64 {
 public:
  void add_byte(std::uint8_t b) { hash_ = (hash_ ^ b) * kPrime; }
  void add_bytes(std::string_view bytes) {
    for (const char c : bytes) add_byte(static_cast<std::uint8_t>(c));
  }
  // The eight bytes of the value, least significant first.
  void add_le64(std::int64_t value) {
    auto u = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, u >>= 8) add_byte(static_cast<std::uint8_t>(u & 0xFF));
  }
  std::uint64_t value() const { return hash_; }
  // Sixteen lower-case hexadecimal digits, leading zeros kept.
  std::string hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    std::uint64_t h = hash_;
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kDigits[h & 0xF];
    return out;
  }

 private:
  static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
  static constexpr std::uint64_t kPrime = 0x100000001b3ULL;
  std::uint64_t hash_ = kOffsetBasis;
};

}  // namespace corvelin
