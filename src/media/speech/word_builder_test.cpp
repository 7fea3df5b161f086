/*
 * Checks how timed speech tokens are joined into words with a start and an end. A table of token
 * lists goes through add() in one batch and the result of finish() is compared with the expected
 * words; a second test spreads one word over two batches and ends it with flush(). Expected
 * seconds pass through Time::from_seconds first, so the comparison is between grid times and not
 * raw doubles.
 */
#include "media/speech/word_builder.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/speech/parakeet/runner.h"

namespace corvelin {
namespace {

// A word's text and its times in seconds.
struct SpokenWord {
  std::string text;
  double start = 0;
  double end = 0;
};

// The two optional fields stay empty, as the expected words carry text and times alone.
std::vector<TranscriptWord> on_grid(const std::vector<SpokenWord>& words) {
  std::vector<TranscriptWord> out;
  for (const SpokenWord& w : words)
    out.push_back({w.text, Time::from_seconds(w.start), Time::from_seconds(w.end), std::nullopt, std::nullopt});
  return out;
}

TEST(ParakeetWordBuilder, TokensBecomeWords) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string what;
    // Seconds added to the token times: with 2.5 a token at 0.25 is expected at 2.75.
    double base;
    std::vector<TimedToken> tokens;
    std::vector<SpokenWord> words;
  };
  // A word ends with its last real token: hello stops at 0.40 although a blank lasts until 0.44. A
  // lone mark gives no start time either, so ok begins at 0.3 and not 0.1, while of two marks the
  // first is removed and the second stays as the word's text.
  const std::vector<Case> cases = {
      {"marks start words; blanks change nothing",
       0,
       {{"\u2581he", 0.24f, 0.32f},
        {"<blank>", 0.32f, 0.40f},
        {"llo", 0.32f, 0.40f},
        {"<blank>", 0.40f, 0.44f},
        {"\u2581world", 0.48f, 0.72f}},
       {{"hello", 0.24, 0.40}, {"world", 0.48, 0.72}}},
      {"a leading space starts a word as the mark does",
       0,
       {{" good", 1.0f, 1.2f}, {" day", 1.3f, 1.5f}, {"s", 1.5f, 1.6f}},
       {{"good", 1.0, 1.2}, {"days", 1.3, 1.6}}},
      {"pads and empty tokens are skipped",
       0,
       {{"<pad>", 0.0f, 0.1f}, {"", 0.1f, 0.2f}, {"\u2581so", 0.2f, 0.3f}, {"<pad>", 0.3f, 5.0f}},
       {{"so", 0.2, 0.3}}},
      {"a first token without a mark starts the first word",
       0,
       {{"llo", 0.5f, 0.6f}, {"\u2581there", 0.7f, 0.9f}},
       {{"llo", 0.5, 0.6}, {"there", 0.7, 0.9}}},
      {"white space alone makes no word, and the next piece starts the word",
       0,
       {{"\u2581", 0.1f, 0.2f}, {"ok", 0.3f, 0.4f}, {"\u2581 ", 0.5f, 0.6f}, {"\u2581\u2581", 0.7f, 0.8f}},
       {{"ok", 0.3, 0.4}, {"\u2581", 0.7, 0.8}}},
      {"surrounding white space is trimmed",
       0,
       {{"\u2581 a", 0.1f, 0.2f}, {" b ", 0.3f, 0.4f}},
       {{"a", 0.1, 0.2}, {"b", 0.3, 0.4}}},
      {"a last token ending before the first starts gives end = start",
       0,
       {{"\u2581he", 1.0f, 1.2f}, {"llo", 0.5f, 0.9f}},
       {{"hello", 1.0, 1.0}}},
      {"the base places the words on the media's timeline, on the 48 kHz grid",
       2.5,
       {{"\u2581late", 0.25f, 0.5f}, {"\u2581r", 1.0000001f, 1.00002f}},
       {{"late", 2.75, 3.0}, {"r", 3.5, 3.50002}}},
      {"a word with a time that is not a number is dropped",
       0,
       {{"\u2581lost", nan, 0.5f}, {"\u2581kept", 0.6f, 0.7f}, {"\u2581gone", 0.8f, nan}},
       {{"kept", 0.6, 0.7}}},
      {"words come out by start, equal starts in their order",
       0,
       {{"\u2581b", 2.0f, 2.1f}, {"\u2581a", 1.0f, 1.1f}, {"\u2581c", 1.0f, 1.2f}},
       {{"a", 1.0, 1.1}, {"c", 1.0, 1.2}, {"b", 2.0, 2.1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParakeetWordBuilder builder(c.base);
    builder.add(c.tokens);
    EXPECT_EQ(builder.finish(), on_grid(c.words));
  }
}

TEST(ParakeetWordBuilder, AWordCarriesOverFromOneBatchOfTokensToTheNext) {
  ParakeetWordBuilder builder(0);
  builder.add({{"\u2581he", 0.1f, 0.2f}});
  builder.add({{"llo", 0.2f, 0.3f}});
  // The next token has no mark, so without this flush it would join the open word just as llo did.
  builder.flush();
  builder.add({{"again", 0.4f, 0.5f}});
  EXPECT_EQ(builder.finish(), on_grid({{"hello", 0.1, 0.3}, {"again", 0.4, 0.5}}));
}

}  // namespace
}  // namespace corvelin
