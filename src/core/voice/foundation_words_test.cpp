#include "core/voice/foundation_words.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace corvelin::voice {

// Failures show the pieces, not their bytes.
void PrintTo(const WordPiece& p, std::ostream* os) {
  *os << "[" << p.start << ", " << p.end << ") \"" << p.text << "\"";
}

namespace {

struct SplitCase {
  std::string text;
  std::vector<WordPiece> pieces;
};

TEST(FoundationWords, PiecesAndTheirByteRanges) {
  const SplitCase cases[] = {
      {"", {}},
      {" \t, . !", {}},
      // Colons end a piece and belong to none; "½" alone is no spoken number.
      {"10:30 a:b \u00BD", {{0, 2, "10"}, {3, 5, "30"}, {6, 7, "a"}, {8, 9, "b"}}},
      {"Don\u2019t stop", {{0, 7, "Don\u2019t"}, {8, 12, "stop"}}},
      {"well-known x\u00B2", {{0, 4, "well"}, {5, 10, "known"}, {11, 12, "x"}}},
      // The small and full-width colons split like ":"; a circled number or a superscript alone is no word.
      {"a\uFE55b\uFF1Ac \u2460 \u00B3", {{0, 1, "a"}, {4, 5, "b"}, {8, 9, "c"}}},
      // Numbers stay whole across their separators; letters of other scripts and astral letters count.
      {"3.14 1,000 na\u00EFve \U0001D400x",
       {{0, 4, "3.14"}, {5, 10, "1,000"}, {11, 17, "na\u00EFve"}, {18, 23, "\U0001D400x"}}},
      // Ill-formed bytes are neither letters nor numbers, and the ranges around them stay on the bytes.
      {"ab \xFF cd", {{0, 2, "ab"}, {5, 7, "cd"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(foundation_words(c.text), c.pieces) << c.text;
}

TEST(FoundationWords, RangesAddressTheWholeText) {
  const std::string text = "Chapter 1: \u201CHello,\u201D she said \u2014 it\u2019s 9:05 \u2014 r\u00E9sum\u00E9s!";
  const auto pieces = foundation_words(text);
  std::vector<std::string> words;
  std::size_t last_end = 0;
  for (const auto& p : pieces) {
    EXPECT_LE(last_end, p.start);
    EXPECT_LT(p.start, p.end);
    EXPECT_EQ(text.substr(p.start, p.end - p.start), p.text);
    last_end = p.end;
    words.push_back(p.text);
  }
  EXPECT_EQ(words, (std::vector<std::string>{"Chapter", "1", "Hello", "she", "said", "it\u2019s", "9", "05",
                                             "r\u00E9sum\u00E9s"}));
}

}  // namespace
}  // namespace corvelin::voice
