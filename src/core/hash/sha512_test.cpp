/*
 * Checks SHA-512 against known digests, then checks that input in pieces hashes like the whole and
 * that the hasher can be used again after finish.
 */
#include "core/hash/sha512.h"

#include <string>

#include <gtest/gtest.h>

#include "core/hash/sha256.h"

namespace corvelin {
namespace {

TEST(Sha512, KnownDigestsWholeAndInPieces) {
  EXPECT_EQ(
      lowercase_hex(Sha512::of("abc")),
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643"
      "ce80e2a9ac94fa54ca49f");
  EXPECT_EQ(
      lowercase_hex(Sha512::of("")),
      "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd474"
      "17a81a538327af927da3e");
  const std::string text(100'000, 'x');
  Sha512 hasher;
  // 100,000 bytes make 24 full pieces of 4,096 and a last one of 1,696, so piece borders also fall
  // inside the 128-byte blocks.
  for (std::size_t at = 0; at < text.size(); at += 4096) hasher.update(std::string_view(text).substr(at, 4096));
  EXPECT_EQ(hasher.finish(), Sha512::of(text));
  hasher.update("abc");
  EXPECT_EQ(hasher.finish(), Sha512::of("abc"));
}

}  // namespace
}  // namespace corvelin
