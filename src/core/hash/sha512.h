#pragma once
// SHA-512 over bytes handed in piece by piece: the digest npm's lockfile integrity names ("sha512-{Base64}").

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace corvelin {

using Sha512Digest = std::array<std::uint8_t, 64>;

class Sha512 {
 public:
  Sha512();
  ~Sha512();
  Sha512(Sha512&&) noexcept;
  Sha512& operator=(Sha512&&) noexcept;
  Sha512(const Sha512&) = delete;
  Sha512& operator=(const Sha512&) = delete;

  void update(std::string_view bytes);
  // The digest of everything handed in; the hasher starts over afterwards.
  Sha512Digest finish();

  static Sha512Digest of(std::string_view bytes);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace corvelin
