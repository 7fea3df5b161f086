#pragma once
// One set of text rules for captions and titles: how a text splits into words and line breaks, how it
// is written back, how two words are compared, how a run of words wraps into one or two lines, and how
// the timed words of an edited caption are timed again from the words it had. The text renderer, the
// caption and transcript tools, the transcript pane and the importer all go through these, so a
// caption reads and wraps the same everywhere. The setCaptionText command (editing::set_caption_text in
// edit_operations.h) is built on them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/text_content.h"
#include "core/time/time.h"

namespace corvelin {

// One word of a caption text.
struct CaptionTextToken {
  std::string text;          // the word, without white space
  bool starts_line = false;  // a line break comes before it; never set on a text's first word

  friend bool operator==(const CaptionTextToken&, const CaptionTextToken&) = default;
};

// What a re-timing gives: the new timed words and how many of them were placed by sharing out the time
// of a stretch instead of taking the time of one matching old word.
struct Retimed {
  std::vector<TimedWord> words;
  std::size_t filled = 0;

  friend bool operator==(const Retimed&, const Retimed&) = default;
};

namespace caption_text {

// The words of the text, split at Unicode White_Space. A word after a run of white space holding a line
// break (LF, VT, FF, CR, U+0085, U+2028, U+2029; not a tab) starts a line, except the first word. Runs
// of white space make no empty words. Ill-formed UTF-8 bytes stay inside their word.
std::vector<CaptionTextToken> tokens(std::string_view text);

// The text of the tokens: each word after the first preceded by a line feed when it starts a line, else
// by one space. So a text re-joined from its tokens has every run of white space collapsed.
std::string joined(const std::vector<CaptionTextToken>& tokens);

// The tokens' words joined by single spaces, line breaks included: what a caption clip is named.
std::string plain(const std::vector<CaptionTextToken>& tokens);

// The form in which two words are compared: lower-cased, with everything but letters and numbers taken
// out ("Hello," and "hello" compare equal); a word of punctuation only compares as itself lower-cased.
std::string key(std::string_view word);

// The words as at most two lines of words joined by single spaces. Up to `limit` words (a limit below 1
// counts as 1) make one line; more are split into a first line of half of them (rounded up, at most
// `limit`) and a second line with the rest, however many. No words, no lines.
std::vector<std::string> wrap(const std::vector<std::string>& words, std::int64_t limit);

// Appends one timed word per text, one after another from `start`: each lasts (end - start) x its
// character count (at least 1) / the texts' total, on the 48 kHz grid (halves away from zero); the last
// ends exactly at `end`.
void place_in_turn(std::vector<TimedWord>& out, std::span<const std::string> texts, Time start, Time end);

// Above this many cells (old words x new words) the re-timing does not match words at all: the new words
// share the whole old span as one stretch. It bounds the matching table to 16 MB.
inline constexpr std::size_t kMaxRetimeCells = 16'000'000;

// Times the new words of an edited caption from its old timed words. New words that match old words
// (by key, along a longest common subsequence) keep those words' times; the new words between two
// matches share out the time of the old words between them by character count (or, with none, the
// time from the last placed word to `limit`). A match is given up where new words would otherwise be
// squeezed in after it with no old word to take time from. Every time ends up in [0, limit].
Retimed retime(const std::vector<TimedWord>& old_words, const std::vector<std::string>& new_texts, Time limit);

}  // namespace caption_text

// The working state of one re-timing: the words placed so far and the end of the last one.
struct Fill {
  std::vector<TimedWord> words;  // the output, in order
  std::span<const TimedWord> old_words;
  std::span<const std::string> new_texts;
  Time limit;              // the caption's duration
  std::size_t filled = 0;  // words placed by `fill`
  Time cursor;             // where the last placed word ended

  // Places new words [new_from, new_to) over the time of old words [old_from, old_to): from the start of
  // the first to the end of the last, or, with no old words, from the cursor to the limit (when that is
  // later). Each word's share is its character count (at least 1), on the 48 kHz grid; the last word
  // ends exactly at the stretch's end. No new words: nothing is placed and the old words are dropped.
  void fill(std::size_t old_from, std::size_t old_to, std::size_t new_from, std::size_t new_to);
};

}  // namespace corvelin
