/*
 * Checks that folding leaves non-ASCII bytes alone and that searches report byte offsets into the
 * original text.
 */
#include "core/text/ascii_text.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(AsciiText, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lowered("<DIV Data-X='É'>"), "<div data-x='É'>");
  // Unicode lower-casing may change the byte length of the dotted capital I; here the length must
  // stay.
  EXPECT_EQ(ascii_lowered("İSTANBUL").size(), std::string_view("İSTANBUL").size());
}

TEST(AsciiText, FindsIgnoringCaseAtTheOriginalOffsets) {
  const std::string_view text = "É <ScRiPt>x</SCRIPT> </script";
  // The accented letter takes two bytes, so "<ScRiPt>" starts at 3 and the closing tag at 12.
  EXPECT_EQ(find_ascii_insensitive(text, "</script"), 12u);
  EXPECT_EQ(find_ascii_insensitive(text, "</script", 13), 22u);
  EXPECT_EQ(find_ascii_insensitive(text, "</script", 23), std::string_view::npos);
  EXPECT_EQ(find_ascii_insensitive(text, "script"), 4u);  // a letter first: both cases are tried
  EXPECT_EQ(find_ascii_insensitive(text, "</style"), std::string_view::npos);
  EXPECT_EQ(find_ascii_insensitive(text, "x", 100), std::string_view::npos);
  EXPECT_TRUE(starts_with_ascii_insensitive(text, 3, "<script>"));
  EXPECT_FALSE(starts_with_ascii_insensitive(text, 27, "</script>"));  // runs past the end
}

}  // namespace
}  // namespace corvelin
