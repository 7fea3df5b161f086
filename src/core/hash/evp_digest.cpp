/*
 * Runs an OpenSSL digest over bytes handed in piece by piece. The constructor starts it, update
 * feeds it, and finish writes the result and starts it again, so one object serves many inputs in
 * turn. A failing OpenSSL call stops the program, so callers have no error to handle.
 */
#include "core/hash/evp_digest.h"

#include <openssl/evp.h>

#include <fmt/format.h>

#include "core/program_stop.h"

namespace corvelin {

// The name is kept as a view, so its text must outlive the object; the hashers here pass literals.
EvpDigest::EvpDigest(const evp_md_st* algorithm, std::string_view name)
    : md_(EVP_MD_CTX_new()), algorithm_(algorithm), name_(name) {
  if (!md_) stop_program(fmt::format("{}: no memory for a digest context", name_));
  start();
}

EvpDigest::~EvpDigest() { EVP_MD_CTX_free(md_); }

// The built-in algorithms cannot fail unless OpenSSL itself is broken.
void EvpDigest::start() {
  if (EVP_DigestInit_ex(md_, algorithm_, nullptr) != 1) stop_program(fmt::format("{}: the digest cannot start", name_));
}

void EvpDigest::update(std::string_view bytes) {
  // An empty view may hold a null pointer, and no bytes leave the digest as it is.
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(md_, bytes.data(), bytes.size()) != 1) stop_program(fmt::format("{}: update failed", name_));
}

void EvpDigest::finish(std::span<std::uint8_t> digest) {
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(md_, digest.data(), &length) != 1 || length != digest.size())
    stop_program(fmt::format("{}: finishing failed", name_));
  // After EVP_DigestFinal_ex the context takes no more data until it is initialised again.
  start();
}

}  // namespace corvelin
