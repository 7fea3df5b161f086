#include "core/text/unicode_text.h"

#include <string>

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
      {"Caf\xC3\xA9", "CAF\xC3\x89", true},                 // é / É
      {"\xC4\xB0", "i\xCC\x87", true},                       // İ lower-cases to i + combining dot (longer)
      {"\xC4\xB0", "i", false},
      {"\xE2\x84\xAA", "k", true},                           // Kelvin sign
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", true},  // ΟΔΟΣ / οδος (final sigma)
      {"STRASSE", "stra\xC3\x9F" "e", false},                // ß is already lower case; no folding
      {"\xFF", "\xFE", true},                                // both ill-formed: the same replacement
      {"a\xFF", "A\xEF\xBF\xBD", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(case_insensitive_eq(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(case_insensitive_eq(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(UnicodeText, TrimWhitespaceAndNewlines) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"  Voice \n", "Voice"},
      {" \t\r\n\xC2\xA0\x0B\x0C", ""},                          // spaces, tabs, breaks, no-break space
      {"\xE2\x80\x8BVoice\xE2\x80\x8B", "\xE2\x80\x8BVoice\xE2\x80\x8B"},  // zero-width space stays
      {"\xE3\x80\x80name\xE2\x80\xA8\xC2\x85", "name"},        // U+3000, U+2028, U+0085
      {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xAF\xE2\x81\x9Fx", "x"},  // U+1680, U+2000, U+200A, U+202F, U+205F
      {"a  b", "a  b"},
      {"", ""},
      {std::string("\0x\0", 3), std::string("\0x\0", 3)},
      {" \xFF ", "\xFF"},                                      // ill-formed bytes are kept
  };
  for (const auto& c : cases) EXPECT_EQ(trim_whitespace_and_newlines(c.in), c.out) << c.in;

  const std::string text = "  kept  ";
  const std::string_view view = trim_whitespace_and_newlines(text);
  EXPECT_EQ(view.data(), text.data() + 2);  // a view of the same text
}

TEST(UnicodeText, CharacterClasses) {
  EXPECT_TRUE(is_alphabetic(U'a'));
  EXPECT_TRUE(is_alphabetic(U'\u00E9'));
  EXPECT_TRUE(is_alphabetic(U'\u0345'));   // a combining mark that is Alphabetic
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_FALSE(is_alphabetic(U'\u0301'));
  EXPECT_TRUE(is_number(U'7'));
  EXPECT_TRUE(is_number(U'\u0663'));       // Arabic-Indic three (Nd)
  EXPECT_TRUE(is_number(U'\u2162'));       // Roman numeral three (Nl)
  EXPECT_TRUE(is_number(U'\u00BD'));       // one half (No)
  EXPECT_FALSE(is_number(U'x'));
  EXPECT_TRUE(is_uppercase(U'Q'));
  EXPECT_TRUE(is_uppercase(U'\u00C9'));
  EXPECT_TRUE(is_uppercase(U'\u2160'));    // Roman numeral one is Uppercase
  EXPECT_FALSE(is_uppercase(U'q'));
  EXPECT_FALSE(is_uppercase(U'1'));
  EXPECT_TRUE(is_white_space(U'\u0085'));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'\u200B'));
  EXPECT_FALSE(is_alphabetic(0x110000));
}

TEST(UnicodeText, AppendLowercase) {
  const std::pair<char32_t, std::u32string> cases[] = {
      {U'A', U"a"},       {U'z', U"z"},           {U'\u00C9', U"\u00E9"},
      {U'\u0130', U"i\u0307"},                  // İ: the full mapping has two characters
      {U'\u03A3', U"\u03C3"},                    // capital sigma alone: never the final form
      {U'\u212A', U"k"}, {U'\U00010400', U"\U00010428"},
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
