/*
 * Streams bytes through an OpenSSL digest context and turns the result into text. Each hasher owns
 * one context, which is initialised when the hasher is built and again at the end of finish, so
 * update can follow either. An OpenSSL failure goes to stop_program instead of back to the caller.
 */
#include "core/digest/sha256.h"

#include <openssl/evp.h>

#include "core/program_stop.h"

namespace corvelin {

// OpenSSL fails here only when it has no memory or no SHA-256 at all; neither leaves a way to go on.
struct Sha256::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();

  Context() {
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) stop_program("SHA-256 is not available");
  }
  ~Context() { EVP_MD_CTX_free(ctx); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {}
// Defaulted here because unique_ptr can delete a Context only where that type is complete.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) stop_program("SHA-256 update failed");
}

Sha256::Digest Sha256::finish() {
  Digest digest{};
  unsigned int size = 0;
  // The re-initialisation runs only after the digest is out and its size matches the 32 bytes of
  // the array.
  if (EVP_DigestFinal_ex(context_->ctx, digest.data(), &size) != 1 || size != digest.size() ||
      EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr) != 1)
    stop_program("SHA-256 finish failed");
  return digest;
}

std::string lower_hex(const Sha256::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    // High half first: 0xAB gives 10, then 11, so "ab".
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return lower_hex(hasher.finish());
}

}  // namespace corvelin
