#include "core/page_capture/quote_search.h"

#include <gtest/gtest.h>

namespace corvelin::page_capture {
namespace {

std::optional<QuoteMatch> find(std::vector<std::string> pieces, std::string_view quote) {
  return find_quote(pieces, quote);
}

TEST(QuoteSearch, FoldingModes) {
  struct Case {
    std::string_view text;
    std::u32string strict;
    std::u32string loose;
  } cases[] = {
      {"It\u2019s \u201CA\u00ADB\u201D \u2013 ok\u2026", U"it's\"ab\"-ok...", U"itsabok"},
      {"\u00ABX\u00BB \u2212 5\u200B", U"\"x\"-5", U"x5"},
      {"Stra\u00DFe \u0130", U"stra\u00DFei\u0307",
       U"stra\u00DFei\u0307"},  // full lower-casing may give two characters
      {"a, b! \u00BD", U"a,b!\u00BD", U"ab\u00BD"},
      {"\u0410\u0411 \u0663", U"\u0430\u0431\u0663", U"\u0430\u0431\u0663"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folded(c.text, false), c.strict) << c.text;
    EXPECT_EQ(folded(c.text, true), c.loose) << c.text;
  }
}

TEST(QuoteSearch, PlacesCountOverlaps) {
  EXPECT_EQ(places(U"aaa", U"aa"), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(places(U"abcabcab", U"abcab"), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(places(U"ab", U"abc"), std::vector<std::size_t>{});
  EXPECT_EQ(places(U"ab", U""), std::vector<std::size_t>{});
}

TEST(QuoteSearch, StrictThenLoose) {
  // Typographic apostrophe, curly quotes, an en dash, a soft hyphen and a line break in the page.
  const std::optional<QuoteMatch> strict = find(
      {"He said \u201Cit\u2019s a well\u00AD-known\nfact \u2013 truly\u201D."}, "\"it's a well-known fact - truly\"");
  ASSERT_TRUE(strict);
  EXPECT_FALSE(strict->loose);
  EXPECT_EQ(strict->start_offset, 8u);
  EXPECT_EQ(strict->end_offset, 41u);

  const std::optional<QuoteMatch> loose = find({"Hello, world"}, "hello world");
  ASSERT_TRUE(loose);
  EXPECT_TRUE(loose->loose);
  EXPECT_EQ(loose->start_offset, 0u);
  EXPECT_EQ(loose->end_offset, 12u);

  EXPECT_EQ(find({"anything"}, " \n "), std::nullopt);
  EXPECT_EQ(find({"a -- b"}, "--"), (QuoteMatch{0, 2, 0, 4, 1, false}));
  EXPECT_EQ(find({"a b"}, "?!"), std::nullopt);  // nothing in the strict pass, empty in the loose one
  EXPECT_EQ(find({"and so\u2026 on"}, "so..."), (QuoteMatch{0, 4, 0, 7, 1, false}));
  EXPECT_EQ(find({"and so\u2026 on"}, "so on"), (QuoteMatch{0, 4, 0, 10, 1, true}));
}

TEST(QuoteSearch, PiecesOffsetsAndCounts) {
  // Across pieces, after a character above U+FFFF that counts two UTF-16 units.
  EXPECT_EQ(find({"x \U0001F600 hello wo", "rld and more"}, "hello world"), (QuoteMatch{0, 5, 1, 3, 1, false}));
  // The match ends on an astral character.
  EXPECT_EQ(find({"ab\U0001F600c"}, "b\U0001F600"), (QuoteMatch{0, 1, 0, 4, 1, false}));
  EXPECT_EQ(find({"one two", " one ", "one"}, "one"), (QuoteMatch{0, 0, 0, 3, 3, false}));
  EXPECT_EQ(find({"aaa"}, "aa")->count, 2u);
  EXPECT_EQ(find({}, "a"), std::nullopt);
}

}  // namespace
}  // namespace corvelin::page_capture
