/*
 * Checks SHA-256 against known digests, then checks that the way the input is cut up does not
 * matter and that finish leaves the hasher ready for new input.
 */
#include "core/hash/sha256.h"

#include <string>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    std::string hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The message shows the input's size, since one input is a million characters long.
  for (const Case& c : cases) EXPECT_EQ(lowercase_hex(Sha256::of(c.input)), c.hex) << c.input.size();
}

TEST(Sha256, PiecesHashAsTheWholeAndTheHasherStartsOver) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  Sha256 hasher;
  // The text has 43 characters, so this makes seven pieces, the last of a single character; substr
  // shortens it at the end.
  for (std::size_t at = 0; at < text.size(); at += 7) hasher.update(std::string_view(text).substr(at, 7));
  EXPECT_EQ(hasher.finish(), Sha256::of(text));
  // A known digest here proves that nothing of the first text is left in the hasher.
  hasher.update("abc");
  EXPECT_EQ(lowercase_hex(hasher.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace corvelin
