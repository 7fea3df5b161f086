#pragma once
// SHA-256 over bytes handed in piece by piece, so a file of any size is hashed without being held whole.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace corvelin {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest of everything handed in; the hasher starts over afterwards.
  Sha256Digest finish();

  static Sha256Digest of(std::string_view bytes);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// Two lower-case hexadecimal digits a byte, most significant first, no separators: 64 characters for a
// digest.
std::string lowercase_hex(std::span<const std::uint8_t> bytes);
// The same with upper-case digits.
std::string uppercase_hex(std::span<const std::uint8_t> bytes);

// The 64 lower-case hexadecimal digits of the bytes' SHA-256.
std::string sha256_hex(std::string_view bytes);

}  // namespace corvelin
