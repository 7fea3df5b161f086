#pragma once
// Transcript word fixes: what the user says was really said over one stretch of a media file. Fixes live
// on the media item, in the file's own time, so every later reading of its transcript shows the fixed
// words wherever the file is placed. Here are the fix, what becomes of each transcript word, and the
// rules that turn a list of fixes into one outcome per word.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json_codec.h"
#include "core/time/time.h"

namespace corvelin {

// What becomes of one transcript word.
struct WordChange {
  struct Keep {
    friend bool operator==(const Keep&, const Keep&) = default;
  };
  // The word's text becomes `text`: one token, or several joined by single spaces for the last word
  // a fix covers.
  struct Replace {
    std::string text;
    friend bool operator==(const Replace&, const Replace&) = default;
  };
  struct Remove {
    friend bool operator==(const Remove&, const Remove&) = default;
  };
  std::variant<Keep, Replace, Remove> value;

  static WordChange keep() { return WordChange{Keep{}}; }
  static WordChange replace(std::string text) { return WordChange{Replace{std::move(text)}}; }
  static WordChange remove() { return WordChange{Remove{}}; }

  friend bool operator==(const WordChange&, const WordChange&) = default;
};

// A transcript word's time span in the media file.
struct WordSpan {
  Time start;
  Time end;
  friend bool operator==(const WordSpan&, const WordSpan&) = default;
};

struct WordFixSetting;

struct WordFix {
  std::string text;  // the words really said
  Time start;        // in the media file's own time
  Time end;

  // Whether the fix covers the word [start, end): a word of no length when it starts inside the fix (a fix
  // of no length counting as one flick long); a fix of no length when it starts inside the word; else when
  // they overlap by more than half of the shorter of the two.
  bool covers(Time word_start, Time word_end) const;

  // The fix's text split at runs of Unicode white space, empty pieces dropped.
  std::vector<std::string> tokens() const;

  // Outcomes for `count` covered words: the first tokens one to a word, then the surplus words removed, and
  // the last word carrying the last token (or all surplus tokens, joined by single spaces). With no
  // tokens every word is kept.
  static std::vector<WordChange> spread(const std::vector<std::string>& tokens, std::size_t count);

  // One outcome per word. Fixes run in (start, end) order; each takes the words it covers that no earlier
  // fix took, in (start, end, list) order, and spreads its tokens over them.
  static std::vector<WordChange> apply(const std::vector<WordFix>& fixes, const std::vector<WordSpan>& words);

  // The list after setting `fix`: existing fixes that cover the new fix's span are replaced, the new fix
  // is added with its tokens joined by single spaces (a blank text only removes), and the list is sorted
  // by (start, end).
  static WordFixSetting setting(const std::vector<WordFix>& fixes, const WordFix& fix);

  friend bool operator==(const WordFix&, const WordFix&) = default;
};

struct WordFixSetting {
  std::vector<WordFix> fixes;
  std::size_t removed = 0;  // how many existing fixes the new one took the place of
  friend bool operator==(const WordFixSetting&, const WordFixSetting&) = default;
};

// As JSON: {"start": seconds, "end": seconds, "text": text}, all required and always written.
template <>
struct JsonCodec<WordFix> {
  static Result<WordFix, DecodeError> read(const Json& j);
  static Json write(const WordFix& f);
};

}  // namespace corvelin
