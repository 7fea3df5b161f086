#pragma once
// SHA-512 over bytes handed in piece by piece: the digest npm's lockfile integrity names ("sha512-{Base64}").

#include <array>
#include <cstdint>
#include <string_view>

#include "core/hash/evp_digest.h"

namespace corvelin {

using Sha512Digest = std::array<std::uint8_t, 64>;

class Sha512 {
 public:
  Sha512();

  void update(std::string_view bytes) { digest_.update(bytes); }
  // The digest of everything handed in; the hasher starts over afterwards.
  Sha512Digest finish();

  static Sha512Digest of(std::string_view bytes);

 private:
  EvpDigest digest_;
};

}  // namespace corvelin
