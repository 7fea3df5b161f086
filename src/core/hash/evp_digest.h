#pragma once
// The OpenSSL digest context behind the hashers of this folder.

#include <cstdint>
#include <span>
#include <string_view>

struct evp_md_st;
struct evp_md_ctx_st;

namespace corvelin {

class EvpDigest {
 public:
  // `name` ("SHA-256") goes into the message of a broken OpenSSL, which stops the program.
  EvpDigest(const evp_md_st* algorithm, std::string_view name);
  ~EvpDigest();
  EvpDigest(const EvpDigest&) = delete;
  EvpDigest& operator=(const EvpDigest&) = delete;

  void update(std::string_view bytes);
  // Writes the digest of everything handed in, which must fill `digest` exactly, and starts over.
  void finish(std::span<std::uint8_t> digest);

 private:
  void start();

  evp_md_ctx_st* md_;
  const evp_md_st* algorithm_;
  std::string_view name_;
};

}  // namespace corvelin
