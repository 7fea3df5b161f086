/*
 * Turns a stream of sub-word tokens into timed words. The open word's text and times outlive each
 * add call, so a word may continue across calls. A boundary token closes it, and finish closes the
 * last one and sorts.
 */
#include "media/speech/word_builder.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/text/unicode_text.h"
#include "media/speech/parakeet/runner.h"

namespace corvelin {
namespace {

constexpr std::string_view kWordMark = "\u2581";

bool is_filler(std::string_view text) { return text.empty() || text == "<blank>" || text == "<pad>"; }

}  // namespace

void ParakeetWordBuilder::add(const std::vector<TimedToken>& tokens) {
  for (const TimedToken& token : tokens) {
    std::string_view text = token.text;
    if (is_filler(text)) continue;
    if (text.starts_with(kWordMark) || text.starts_with(' ')) {
      text.remove_prefix(text.starts_with(' ') ? 1 : kWordMark.size());
      // Must come before start_ is overwritten, because flush reads the old word's start.
      if (!text_.empty()) flush();
      start_ = token.start;
    } else if (text_.empty()) {
      // Also reached after a bare mark, which leaves text_ empty: a mark at 1.0 s, then "he" at
      // 1.2 s, starts the word at 1.2 s.
      start_ = token.start;
    }
    text_.append(text);
    end_ = token.end;
  }
}

void ParakeetWordBuilder::flush() {
  const std::string word(trim_whitespace_and_newlines(text_));
  // Cleared before the early return, so a rejected word's text cannot run into the next.
  text_.clear();
  if (word.empty() || !std::isfinite(start_) || !std::isfinite(end_)) return;
  // A last token that ends before the first starts gives a word of no length rather than a negative one.
  const Time start = Time::from_seconds(start_ + base_);
  const Time end = Time::from_seconds(std::max(start_, end_) + base_);
  words_.push_back(TranscriptWord{word, start, end, std::nullopt, std::nullopt});
}

std::vector<TranscriptWord> ParakeetWordBuilder::finish() {
  flush();
  sort_words_by_start(words_);
  return std::move(words_);
}

void sort_words_by_start(std::vector<TranscriptWord>& words) {
  std::stable_sort(words.begin(), words.end(),
                   [](const TranscriptWord& a, const TranscriptWord& b) { return a.start < b.start; });
}

}  // namespace corvelin
