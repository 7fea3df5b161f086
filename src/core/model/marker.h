#pragma once
// A named point or stretch on the project's timeline: a plain marker, a section start (sections start
// chapters and place section cards), a chapter, a to-do, or a comment left for the next pass.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/time/time.h"

namespace corvelin {

enum class MarkerKind { marker, section, chapter, todo, comment };

template <>
struct EnumWords<MarkerKind> {
  static constexpr std::string_view type_name = "MarkerKind";
  static constexpr std::array words = {
      EnumWord<MarkerKind>{MarkerKind::marker, "marker"},   EnumWord<MarkerKind>{MarkerKind::section, "section"},
      EnumWord<MarkerKind>{MarkerKind::chapter, "chapter"}, EnumWord<MarkerKind>{MarkerKind::todo, "todo"},
      EnumWord<MarkerKind>{MarkerKind::comment, "comment"},
  };
};

// The kind of an exact word; any other text ("Chapter", "bookmark", "") is a plain marker.
inline MarkerKind marker_kind_from_raw(std::string_view word) {
  return from_word<MarkerKind>(word).value_or(MarkerKind::marker);
}

// Read from any text by marker_kind_from_raw, so a kind word from elsewhere never loses the marker; a
// value that is not text fails "expected a string". Written as its word.
template <>
struct JsonCodec<MarkerKind> {
  static Result<MarkerKind, DecodeError> read(const Json& j);
  static Json write(MarkerKind kind) { return Json(std::string(word_of(kind))); }
};

struct Marker {
  std::string id;  // "mk_" and eight characters
  Time time;
  Time duration;  // 0 for a point
  std::string name;
  MarkerKind kind = MarkerKind::marker;
  std::optional<std::string> note;

  friend bool operator==(const Marker&, const Marker&) = default;
};

// As JSON: "time" required; "id" a fresh "mk" identifier, "duration" 0, "name" empty and "kind" marker
// when missing or null; "note" optional. Everything written but an absent note.
template <>
struct JsonCodec<Marker> {
  static Result<Marker, DecodeError> read(const Json& j);
  static Json write(const Marker& m);
};

}  // namespace corvelin
