#pragma once
// The speech model's timed sub-word tokens joined into words: a token that begins with the word-boundary mark
// U+2581 (or a space) starts a word, any other continues the current one. A word runs from its first token's
// start to its last token's end, placed on the media's timeline by the builder's base and rounded to whole
// 1/48000 s.

#include <string>
#include <vector>

#include "media/analysis_model/analysis_results.h"

namespace corvelin {

struct TimedToken;

class ParakeetWordBuilder {
 public:
  // `base`: seconds added to every token time (where the tokens' first sample lies in the media).
  explicit ParakeetWordBuilder(double base) : base_(base) {}

  // Takes the tokens in order; empty, "<blank>" and "<pad>" tokens change nothing.
  void add(const std::vector<TimedToken>& tokens);
  // Ends the word being built, if any: its text without surrounding white space, none when that is empty or a
  // time is not finite.
  void flush();
  // Ends the last word and hands over the words, stably sorted by start.
  std::vector<TranscriptWord> finish();

 private:
  std::vector<TranscriptWord> words_;
  std::string text_;
  double base_ = 0;
  double start_ = 0;  // the word's first token's start, seconds
  double end_ = 0;    // its last token's end
};

// Sorts words by start, keeping words of equal starts in their order.
void sort_words_by_start(std::vector<TranscriptWord>& words);

}  // namespace corvelin
