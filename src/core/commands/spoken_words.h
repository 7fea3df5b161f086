#pragma once
// A stretch of the timeline named by the words said there, with which time they are said. The
// coordinator turns such words into a time range before a batch runs, over the project's transcript
// words placed on the timeline.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_codec.h"
#include "core/model/text_content.h"
#include "core/time/time_range.h"

namespace corvelin {

struct SpokenWords {
  std::string text{};                        // the words as said; case and punctuation do not matter
  std::optional<std::int64_t> occurrence{};  // counted from 1; absent, 1 or less mean the first time

  // The comparable tokens of a text: lower-cased, cut at every character that is neither a letter, a
  // digit nor an apostrophe (' or U+2019, the latter read as '), empty pieces dropped.
  static std::vector<std::string> tokens(std::string_view text);

  // Where the wanted occurrence of the words is said among `words` (timeline order): from the start of
  // the word giving the first matched token to the end of the word giving the last. None when the text
  // has no tokens or the words are not said that many times.
  std::optional<TimeRange> range_in(std::span<const TimedWord> words) const;

  friend bool operator==(const SpokenWords&, const SpokenWords&) = default;
};

// As JSON: "text" required, "occurrence" an optional integer written only when present.
template <>
struct JsonCodec<SpokenWords> {
  static Result<SpokenWords, DecodeError> read(const Json& j);
  static Json write(const SpokenWords& words);
};

}  // namespace corvelin
