/*
 * Pins the text helpers with small fixed inputs, using tables where several edge cases share one
 * check and streaming the input to name a failed row.
 */
#include "assets/asset_text.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(AssetText, DigestHex) {
  // 0x0A and 0x00 would show a dropped leading zero, and the letters show which case was used.
  const std::array<std::uint8_t, 5> digest = {0x0A, 0xFF, 0x00, 0x7B, 0x99};
  EXPECT_EQ(digest_hex(digest, 4, HexDigits::lower), "0aff007b");
  EXPECT_EQ(digest_hex(digest, 4, HexDigits::upper), "0AFF007B");
  EXPECT_EQ(digest_hex(digest, 64, HexDigits::lower), "0aff007b99");  // a shorter digest gives what it has
  EXPECT_EQ(digest_hex(digest, 0, HexDigits::upper), "");
}

TEST(AssetText, RemoteMapKeepsTheLastOfRepeatedKeysInByteOrder) {
  const auto map = remote_map({{"licence", "CC0"}, {"author", "Ann"}, {"licence", "MIT"}, {"Zone", "z"}});
  // Keys sort by byte, not by alphabet: "Z" is 0x5A and "a" is 0x61.
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"Zone", "z"}, {"author", "Ann"}, {"licence", "MIT"}}));
  EXPECT_EQ(map.begin()->first, "Zone");  // upper case sorts first
}

// A path of separators alone gives no names, as an empty one does, and not a list of empty names.
TEST(AssetText, FolderNames) {
  const struct {
    std::string path;
    std::vector<std::string> names;
  } cases[] = {
      {"a//b/", {"a", "b"}},
      {"Music/Loops/kick.wav", {"Music", "Loops", "kick.wav"}},
      {"///", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_names(c.path), c.names) << c.path;
}

// Both "-" and "_" separate, while the digit in "2x" does not. U+0301 is a combining mark, so a
// letter written as base plus accent does not break its token.
TEST(AssetText, SearchTokensOfFoldedText) {
  const struct {
    std::string folded;
    std::vector<std::string> tokens;
  } cases[] = {
      {"deja-vu_2x", {"deja", "vu", "2x"}},
      {"x\u00B2y", {"x\u00B2y"}},  // a superscript two is a number
      {" \u2014 ", {}},
      {"e\u0301t\u00E9", {"e\u0301t\u00E9"}},  // marks stay inside
  };
  for (const auto& c : cases) EXPECT_EQ(search_tokens(c.folded), c.tokens) << c.folded;
}

}  // namespace
}  // namespace corvelin
