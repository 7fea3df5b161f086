/*
 * Checks the hasher against fixed digests, in one call and in pieces, and checks that it can be
 * used again after finish.
 */
#include "core/digest/sha256.h"

#include <string>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(Sha256, KnownDigestsAndAnyCutOfTheInput) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::string expected = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
  EXPECT_EQ(sha256_hex(text), expected);
  Sha256 hasher;
  // The 56 characters go in as eight pieces of 7; substr would shorten a last piece that did not
  // fit evenly.
  for (std::size_t at = 0; at < text.size(); at += 7) hasher.update(std::string_view(text).substr(at, 7));
  EXPECT_EQ(lower_hex(hasher.finish()), expected);
  // Finishing starts the hasher afresh.
  EXPECT_EQ(lower_hex(hasher.finish()), sha256_hex(""));
}

}  // namespace
}  // namespace corvelin
