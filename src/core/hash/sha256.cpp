/*
 * Hashes bytes with SHA-256 through an EvpDigest kept behind a pointer, and turns bytes into hex
 * text. `of` and sha256_hex are shortcuts for input that is already whole.
 */
#include "core/hash/sha256.h"

#include <openssl/evp.h>

#include "core/hash/evp_digest.h"

namespace corvelin {

struct Sha256::Context : EvpDigest {
  Context() : EvpDigest(EVP_sha256(), "SHA-256") {}
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {}
// Defaulted here, where Context is a complete type, as unique_ptr needs to delete it.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
// A moved-from hasher has no context, so it may be destroyed or assigned to but not updated or
// finished.
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) { context_->update(bytes); }

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  context_->finish(digest);
  return digest;
}

Sha256Digest Sha256::of(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish();
}

namespace {

// The array holds 16 digits and the closing null. The high half of a byte comes first: 0xAF gives
// "af".
std::string hex(std::span<const std::uint8_t> bytes, const char (&digits)[17]) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  }
  return out;
}

}  // namespace

std::string lowercase_hex(std::span<const std::uint8_t> bytes) { return hex(bytes, "0123456789abcdef"); }

std::string uppercase_hex(std::span<const std::uint8_t> bytes) { return hex(bytes, "0123456789ABCDEF"); }

std::string sha256_hex(std::string_view bytes) { return lowercase_hex(Sha256::of(bytes)); }

}  // namespace corvelin
