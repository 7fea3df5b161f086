#pragma once
// What makes a clip a title: its words, the preset it follows, its own partial style, its entrance and
// exit animations and, for word-by-word captions, the timed words.

#include <optional>
#include <string>
#include <vector>

#include "core/json/json_codec.h"
#include "core/look/text_style.h"
#include "core/time/time.h"

namespace corvelin {

struct TimedWord {
  std::string text;
  Time start;
  Time end;

  friend bool operator==(const TimedWord&, const TimedWord&) = default;
};

struct TextContent {
  std::string text;
  std::optional<std::string> preset;
  TextStyle style;
  std::optional<std::string> animationIn;
  std::optional<std::string> animationOut;
  std::optional<Time> animationDuration;        // absent: the preset's
  std::optional<std::vector<TimedWord>> words;  // absent differs from an empty list

  friend bool operator==(const TextContent&, const TextContent&) = default;
};

// As JSON: "text", "start", "end" (seconds), all required and always written.
template <>
struct JsonCodec<TimedWord> {
  static Result<TimedWord, DecodeError> read(const Json& j);
  static Json write(const TimedWord& w);
};

// As JSON: "text" (empty when missing, always written), "preset", "animationIn", "animationOut",
// "animationDuration" (seconds) and "words" optional and written when present ("words": [] included),
// "style" empty when missing and written only when not empty.
template <>
struct JsonCodec<TextContent> {
  static Result<TextContent, DecodeError> read(const Json& j);
  static Json write(const TextContent& t);
};

}  // namespace corvelin
