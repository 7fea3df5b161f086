#include "core/hash/sha1.h"

#include <openssl/evp.h>

#include "core/program_stop.h"

namespace corvelin {

Sha1Digest sha1(std::string_view bytes) {
  Sha1Digest digest{};
  unsigned int length = 0;
  // The built-in algorithm cannot fail unless OpenSSL itself is broken.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
      length != digest.size())
    stop_program("SHA-1: the digest failed");
  return digest;
}

}  // namespace corvelin
