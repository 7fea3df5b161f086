#include "media/text/utf16_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::text {
namespace {

TEST(Utf16Text, IndexesUnitsToByteOffsets) {
  struct Case {
    std::string text;
    std::vector<std::uint32_t> offsets;
    std::optional<std::size_t> first_newline;
  };
  const Case cases[] = {
      {"", {0}, std::nullopt},
      {"ab", {0, 1, 2}, std::nullopt},
      {"\xC3\xA9x", {0, 2, 3}, std::nullopt},  // é: two bytes, one unit
      {"\xE2\x82\xAC", {0, 3}, std::nullopt},  // €: three bytes, one unit
      {"a\xF0\x9F\x98\x80"
       "b",
       {0, 1, 1, 5, 6},
       std::nullopt},  // emoji: a surrogate pair on one offset
      {"a\nb\n", {0, 1, 2, 3, 4}, 1},
      {"\xF0\x9F\x98\x80\n", {0, 0, 4, 5}, 2},  // the line feed's index counts UTF-16 units
      // Ill-formed: a lone continuation byte, a truncated 3-byte sequence (one maximal subpart), a bad lead.
      {"\x80"
       "a",
       {0, 1, 2},
       std::nullopt},
      {"\xE2\x82"
       "a",
       {0, 2, 3},
       std::nullopt},
      {"\xFF\xC3", {0, 1, 2}, std::nullopt},
      {"\xED\xA0\x80", {0, 1, 2, 3}, std::nullopt},  // an encoded surrogate is three bad bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = Utf16Text::create(c.text);
    EXPECT_EQ(t.offsets, c.offsets);
    EXPECT_EQ(t.len, c.offsets.size() - 1);
    EXPECT_EQ(t.first_newline, c.first_newline);
    EXPECT_EQ(t.units().size(), t.len);
  }
}

TEST(Utf16Text, SlicesByUnits) {
  const std::string s = "x\xF0\x9F\x98\x80y";
  const auto t = Utf16Text::create(s);
  EXPECT_EQ(t.slice(1, 3), "\xF0\x9F\x98\x80");
  EXPECT_EQ(t.slice(3, 4), "y");
}

}  // namespace
}  // namespace corvelin::text
