/*
 * Compares sha1 with known digests, written as hex by the helper from sha256.h.
 */
#include "core/hash/sha1.h"

#include <string>

#include <gtest/gtest.h>

#include "core/hash/sha256.h"

namespace corvelin {
namespace {

TEST(Sha1, KnownDigests) {
  struct Case {
    std::string input;
    std::string hex;
  };
  // The 56-byte message is one whose padding no longer fits its 64-byte block, so a second block
  // is needed. The million letters run through many blocks.
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1'000'000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) EXPECT_EQ(lowercase_hex(sha1(c.input)), c.hex) << c.input.size();
}

}  // namespace
}  // namespace corvelin
