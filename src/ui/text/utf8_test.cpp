#include "ui/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::ui {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, InvalidSequencesBecomeOneReplacementPerMaximalPart) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases{
      {"plain", "plain"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"a\xFF"
       "b",
       "a" + kFffd + "b"},
      {"\xFF\xFE", kFffd + kFffd},
      {"\xE2\x82", kFffd},  // a truncated three-byte character
      {"\xE2\x82"
       "A",
       kFffd + "A"},
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // a surrogate is no character
      {"\xC0\xAF", kFffd + kFffd},                          // nor is an overlong form
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // past U+10FFFF
      {"\xF0\x9F\x91", kFffd},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
  std::vector<std::size_t> offsets;
  EXPECT_EQ(valid_utf8("a\xFF"
                       "b",
                       &offsets),
            "a" + kFffd + "b");
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 4, 5}));
}

TEST(Utf8, Utf16OffsetsMapBothWaysWithOneCursor) {
  // a, é (2 bytes), 👍 (4 bytes, 2 units), b
  const std::string text =
      "a\xC3\xA9\xF0\x9F\x91\x8D"
      "b";
  Utf16Cursor cursor(text);
  const std::vector<std::size_t> utf16{0, 1, 2, 4, 5};
  const std::vector<std::size_t> utf8{0, 1, 3, 7, 8};
  for (std::size_t i = 0; i < utf16.size(); ++i) EXPECT_EQ(cursor.utf8_at(utf16[i]), utf8[i]);
  EXPECT_EQ(cursor.utf8_at(1), 1u);  // behind the cursor: it starts again
  EXPECT_EQ(cursor.utf8_at(3), 7u);  // inside the pair: the character after it
  EXPECT_EQ(cursor.utf8_at(99), text.size());
  for (std::size_t i = utf8.size(); i-- > 0;) EXPECT_EQ(cursor.utf16_at(utf8[i]), utf16[i]);
  EXPECT_EQ(cursor.utf16_at(2), 2u);  // inside é: the next character
}

}  // namespace
}  // namespace corvelin::ui
