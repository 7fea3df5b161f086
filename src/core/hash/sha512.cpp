/*
 * Computes SHA-512 by handing the bytes to an EvpDigest member, whose finish fills the 64-byte
 * result and starts over.
 */
#include "core/hash/sha512.h"

#include <openssl/evp.h>

namespace corvelin {

Sha512::Sha512() : digest_(EVP_sha512(), "SHA-512") {}

Sha512Digest Sha512::finish() {
  Sha512Digest digest{};
  digest_.finish(digest);
  return digest;
}

Sha512Digest Sha512::of(std::string_view bytes) {
  Sha512 hasher;
  hasher.update(bytes);
  return hasher.finish();
}

}  // namespace corvelin
