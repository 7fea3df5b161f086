#include "core/text/unicode_text.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(UnicodeText, CaseInsensitiveEq) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Voice", "VOICE", true},
      {"System audio", "system AUDIO", true},
      {"", "", true},
      {"Mic", "Mic ", false},
      {"Caf\xC3\xA9", "CAF\xC3\x89", true},  // é / É
      {"\xC4\xB0", "i\xCC\x87", true},       // İ lower-cases to i + combining dot (longer)
      {"\xC4\xB0", "i", false},
      {"\xE2\x84\xAA", "k", true},                                                     // Kelvin sign
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", true},  // ΟΔΟΣ / οδος (final sigma)
      {"STRASSE",
       "stra\xC3\x9F"
       "e",
       false},                 // ß is already lower case; no folding
      {"\xFF", "\xFE", true},  // both ill-formed: the same replacement
      {"a\xFF", "A\xEF\xBF\xBD", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(case_insensitive_eq(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(case_insensitive_eq(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(UnicodeText, SplitAtWhitespace) {
  struct Case {
    std::string in;
    std::vector<std::string_view> out;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"one", {"one"}},
      {"  two   words ", {"two", "words"}},
      {"a\u00A0b\u2003c\u3000d\u2028e\u0085f",
       {"a", "b", "c", "d", "e", "f"}},          // no-break, em, ideographic, line sep, NEL
      {"zero\u200Bwidth", {"zero\u200Bwidth"}},  // U+200B is not White_Space
      {"caf\u00E9 \xFF x", {"caf\u00E9", "\xFF", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_at_whitespace(c.in), c.out) << c.in;
}

TEST(UnicodeText, TrimWhitespaceAndNewlines) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"  Voice \n", "Voice"},
      {" \t\r\n\xC2\xA0\x0B\x0C", ""},                                         // spaces, tabs, breaks, no-break space
      {"\xE2\x80\x8BVoice\xE2\x80\x8B", "\xE2\x80\x8BVoice\xE2\x80\x8B"},      // zero-width space stays
      {"\xE3\x80\x80name\xE2\x80\xA8\xC2\x85", "name"},                        // U+3000, U+2028, U+0085
      {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xAF\xE2\x81\x9Fx", "x"},  // U+1680, U+2000, U+200A, U+202F, U+205F
      {"a  b", "a  b"},
      {"", ""},
      {std::string("\0x\0", 3), std::string("\0x\0", 3)},
      {" \xFF ", "\xFF"},  // ill-formed bytes are kept
  };
  for (const auto& c : cases) EXPECT_EQ(trim_whitespace_and_newlines(c.in), c.out) << c.in;

  const std::string text = "  kept  ";
  const std::string_view view = trim_whitespace_and_newlines(text);
  EXPECT_EQ(view.data(), text.data() + 2);  // a view of the same text
}

TEST(UnicodeText, ToLower) {
  const std::pair<std::string, std::string> cases[] = {
      {"CAMERA 2", "camera 2"},
      {"Caf\xC3\x89", "caf\xC3\xA9"},                                            // É
      {"\xC4\xB0", "i\xCC\x87"},                                                 // İ grows to i + combining dot
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // final sigma
      {"\xE2\x84\xAA", "k"},                                                     // Kelvin sign
      {"A\xFF"
       "B",
       "a\xEF\xBF\xBD"
       "b"},  // a bad byte becomes U+FFFD
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(to_lower(in), out) << in;
}

TEST(UnicodeText, ToUpper) {
  const std::pair<std::string, std::string> cases[] = {
      {"camera 2", "CAMERA 2"},
      {"stra\xC3\x9F"
       "e",
       "STRASSE"},                                 // ß grows to SS
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},  // été, root locale
      {"i", "I"},                                  // no Turkish dotted capital
      {"a\xFF", "A\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(to_upper(in), out) << in;
}

TEST(UnicodeText, WhiteSpaceAndNumericValues) {
  for (char32_t c : {U'\t', U'\r', U' ', U'\u0085', U'\u00A0', U'\u2000', U'\u200A', U'\u2029', U'\u3000'})
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'x', U'\u200B', U'\u180E', U'\uFEFF', char32_t{0x110000}})
    EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);

  // Digits of any script, superscripts, fractions, Roman numerals, circled numbers, CJK numerals.
  for (char32_t c : {U'0', U'9', U'\u0663', U'\u00B2', U'\u00BD', U'\u2167', U'\u2460', U'\u4E00', U'\u4E8C'})
    EXPECT_TRUE(has_numeric_value(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'a', U'.', U'\u4E01', U'\uFFFD', char32_t{0x110000}})
    EXPECT_FALSE(has_numeric_value(c)) << static_cast<unsigned>(c);
}

TEST(UnicodeText, LineBreaks) {
  for (char32_t c : {U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u2028', U'\u2029'})
    EXPECT_TRUE(is_line_break(c)) << static_cast<unsigned>(c);
  // Tabs and spaces separate words, not lines.
  for (char32_t c : {U'\t', U' ', U'\u00A0', U'\u0084', U'\u2027', U'\u202A', U'x'})
    EXPECT_FALSE(is_line_break(c)) << static_cast<unsigned>(c);
}

TEST(UnicodeText, CharacterClasses) {
  EXPECT_TRUE(is_alphabetic(U'a'));
  EXPECT_TRUE(is_alphabetic(U'\u00E9'));
  EXPECT_TRUE(is_alphabetic(U'\u0345'));  // a combining mark that is Alphabetic
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_FALSE(is_alphabetic(U'\u0301'));
  EXPECT_TRUE(is_number(U'7'));
  EXPECT_TRUE(is_number(U'\u0663'));  // Arabic-Indic three (Nd)
  EXPECT_TRUE(is_number(U'\u2162'));  // Roman numeral three (Nl)
  EXPECT_TRUE(is_number(U'\u00BD'));  // one half (No)
  EXPECT_FALSE(is_number(U'x'));
  EXPECT_TRUE(is_uppercase(U'Q'));
  EXPECT_TRUE(is_uppercase(U'\u00C9'));
  EXPECT_TRUE(is_uppercase(U'\u2160'));  // Roman numeral one is Uppercase
  EXPECT_FALSE(is_uppercase(U'q'));
  EXPECT_FALSE(is_uppercase(U'1'));
  EXPECT_TRUE(is_white_space(U'\u0085'));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'\u200B'));
  EXPECT_FALSE(is_alphabetic(0x110000));
}

TEST(UnicodeText, AppendLowercase) {
  const std::pair<char32_t, std::u32string> cases[] = {
      {U'A', U"a"},           {U'z', U"z"},
      {U'\u00C9', U"\u00E9"}, {U'\u0130', U"i\u0307"},  // İ: the full mapping has two characters
      {U'\u03A3', U"\u03C3"},                           // capital sigma alone: never the final form
      {U'\u212A', U"k"},      {U'\U00010400', U"\U00010428"},
      {U'\u00DF', U"\u00DF"}, {0xD800, std::u32string(1, 0xD800)},
  };
  for (const auto& [c, lower] : cases) {
    std::u32string out = U"x";
    append_lowercase(out, c);
    EXPECT_EQ(out, U"x" + lower) << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace corvelin

namespace corvelin {
namespace {

TEST(UnicodeText, PrecomposedIsCanonicalComposition) {
  EXPECT_EQ(precomposed("Cafe\u0301"), "Caf\u00e9");
  EXPECT_EQ(precomposed("Caf\u00e9"), "Caf\u00e9");
  EXPECT_EQ(precomposed("A\u030a"), "\u00c5");  // A with ring above
  EXPECT_EQ(precomposed("\u212b"), "\u00c5");   // the angstrom sign's canonical equivalent
  EXPECT_EQ(precomposed("\ufb01"), "\ufb01");   // a compatibility ligature stays
  EXPECT_EQ(precomposed(""), "");
  EXPECT_EQ(precomposed("a\xff"), "a\ufffd");
}

}  // namespace
}  // namespace corvelin

namespace corvelin {
namespace {

TEST(UnicodeText, CompatibilityComposed) {
  const std::pair<std::string, std::string> cases[] = {
      {"\uFB01ne", "fine"},    // ligature
      {"\u2460", "1"},         // circled digit
      {"\uFF21\uFF42", "Ab"},  // full-width letters
      {"e\u0301", "\u00E9"},   // composed as well
      {"x\u00B2", "x2"},       // superscript
      {"", ""},
      {"a\xFF", "a\xEF\xBF\xBD"},  // ill-formed bytes as U+FFFD
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(compatibility_composed(in), out) << in;
}

TEST(UnicodeText, SegmentBoundaries) {
  struct Case {
    std::string text;
    std::vector<std::size_t> graphemes;
    std::vector<std::size_t> words;
  };
  const Case cases[] = {
      {"", {0}, {0}},
      {"Hi, you", {0, 1, 2, 3, 4, 5, 6, 7}, {0, 2, 3, 4, 7}},
      {"don't", {0, 1, 2, 3, 4, 5}, {0, 5}},
      {"e\u0301t\u00E9", {0, 3, 4, 6}, {0, 6}},         // a combining mark stays with its letter
      {"\U0001F1EB\U0001F1F7!", {0, 8, 9}, {0, 8, 9}},  // a flag is one character, astral
      {"\r\n3.5", {0, 2, 3, 4, 5}, {0, 2, 5}},
      {"a\xFF"
       "b",
       {0, 1, 2, 3},
       {0, 1, 2, 3}},  // an ill-formed byte is one U+FFFD
      {"\xE2\x82"
       "a",
       {0, 2, 3},
       {0, 2, 3}},  // a cut sequence too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grapheme_boundaries(c.text), c.graphemes) << c.text;
    EXPECT_EQ(word_boundaries(c.text), c.words) << c.text;
  }
}

}  // namespace
}  // namespace corvelin
