#include "core/hash/sha512.h"

#include <openssl/evp.h>

#include "core/program_stop.h"

namespace corvelin {

struct Sha512::Context {
  EVP_MD_CTX* md = nullptr;

  Context() : md(EVP_MD_CTX_new()) {
    if (!md) stop_program("SHA-512: no memory for a digest context");
    start();
  }
  ~Context() { EVP_MD_CTX_free(md); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The built-in algorithm cannot fail to start unless OpenSSL itself is broken.
  void start() {
    if (EVP_DigestInit_ex(md, EVP_sha512(), nullptr) != 1) stop_program("SHA-512: the digest cannot start");
  }
};

Sha512::Sha512() : context_(std::make_unique<Context>()) {}
Sha512::~Sha512() = default;
Sha512::Sha512(Sha512&&) noexcept = default;
Sha512& Sha512::operator=(Sha512&&) noexcept = default;

void Sha512::update(std::string_view bytes) {
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) stop_program("SHA-512: update failed");
}

Sha512Digest Sha512::finish() {
  Sha512Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->md, digest.data(), &length) != 1 || length != digest.size())
    stop_program("SHA-512: finishing failed");
  context_->start();
  return digest;
}

Sha512Digest Sha512::of(std::string_view bytes) {
  Sha512 hasher;
  hasher.update(bytes);
  return hasher.finish();
}

}  // namespace corvelin
