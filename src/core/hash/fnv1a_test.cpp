/*
 * Checks Fnv1a64 against known hashes and checks the text form of hex(). The hasher has no reset,
 * so each case makes its own; with no bytes added the value is the offset basis.
 */
#include "core/hash/fnv1a.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// Published test vectors of FNV-1a 64.
TEST(Fnv1a64, MatchesThePublishedVectors) {
  const struct {
    const char* bytes;
    std::uint64_t hash;
  } cases[] = {
      {"", 0xcbf29ce484222325ULL},
      {"a", 0xaf63dc4c8601ec8cULL},
      {"foobar", 0x85944171f73967e8ULL},
  };
  for (const auto& c : cases) {
    Fnv1a64 hash;
    hash.add_bytes(c.bytes);
    EXPECT_EQ(hash.value(), c.hash) << c.bytes;
  }
  Fnv1a64 empty;
  EXPECT_EQ(empty.hex(), "cbf29ce484222325");
}

}  // namespace
}  // namespace corvelin
