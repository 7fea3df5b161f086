#pragma once
// SHA-256 (FIPS 180-4) through OpenSSL: the one digest of the system's content hashes, cache names and
// download checks.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvelin {

// A digest fed in pieces; feeding the same bytes in any cut gives the same digest.
class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::string_view bytes);
  // The digest of everything fed so far; the hasher starts again empty afterwards.
  Digest finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// Two lower-case hexadecimal digits a byte.
std::string lower_hex(const Sha256::Digest& digest);

// The 64 lower-case hexadecimal digits of the bytes' SHA-256.
std::string sha256_hex(std::string_view bytes);

}  // namespace corvelin
