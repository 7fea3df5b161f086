#include "core/hash/sha256.h"

#include <openssl/evp.h>

#include "core/program_stop.h"

namespace corvelin {

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;

  Context() : md(EVP_MD_CTX_new()) {
    if (!md) stop_program("SHA-256: no memory for a digest context");
    start();
  }
  ~Context() { EVP_MD_CTX_free(md); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The built-in algorithm cannot fail to start unless OpenSSL itself is broken.
  void start() {
    if (EVP_DigestInit_ex(md, EVP_sha256(), nullptr) != 1) stop_program("SHA-256: the digest cannot start");
  }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) stop_program("SHA-256: update failed");
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->md, digest.data(), &length) != 1 || length != digest.size())
    stop_program("SHA-256: finishing failed");
  context_->start();
  return digest;
}

Sha256Digest Sha256::of(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish();
}

namespace {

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
