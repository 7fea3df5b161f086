#pragma once
// A transition on a track: it joins two touching clips, centred on the cut, or sits at one clip's head
// or tail; optionally a clip on a sound track plays its sound and is kept in step with it.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/time/time.h"

namespace corvelin {

enum class TransitionType { dissolve, fadeToBlack, fadeFromBlack, push, slide, cutSlide, wipe, zoom };

template <>
struct EnumWords<TransitionType> {
  static constexpr std::string_view type_name = "TransitionType";
  static constexpr std::array words = {
      EnumWord<TransitionType>{TransitionType::dissolve, "dissolve"},
      EnumWord<TransitionType>{TransitionType::fadeToBlack, "fadeToBlack"},
      EnumWord<TransitionType>{TransitionType::fadeFromBlack, "fadeFromBlack"},
      EnumWord<TransitionType>{TransitionType::push, "push"},
      EnumWord<TransitionType>{TransitionType::slide, "slide"},
      EnumWord<TransitionType>{TransitionType::cutSlide, "cutSlide"},
      EnumWord<TransitionType>{TransitionType::wipe, "wipe"},
      EnumWord<TransitionType>{TransitionType::zoom, "zoom"},
  };
};

// The type of an exact word; none for any other text.
inline std::optional<TransitionType> transition_type_from_raw(std::string_view word) {
  return from_word<TransitionType>(word);
}

// The usual length a transition of the type gets: 0.5 s for a dissolve or a zoom, 1.1 s for either fade,
// 0.7 s for a push or a slide, 0.57 s for a cut slide, 0.6 s for a wipe. All lie on the 48 kHz grid.
Time transition_type_standard_length(TransitionType type);

enum class Direction { up, down, left, right };

template <>
struct EnumWords<Direction> {
  static constexpr std::string_view type_name = "Direction";
  static constexpr std::array words = {
      EnumWord<Direction>{Direction::up, "up"},
      EnumWord<Direction>{Direction::down, "down"},
      EnumWord<Direction>{Direction::left, "left"},
      EnumWord<Direction>{Direction::right, "right"},
  };
};

struct Transition {
  std::string id;  // "tr_" and eight characters
  TransitionType type = TransitionType::dissolve;
  std::optional<Direction> direction;  // for moving transitions
  Time duration;
  std::optional<std::string> fromClipID;   // absent at a clip's head
  std::optional<std::string> toClipID;     // absent at a clip's tail
  std::optional<std::string> soundClipID;  // the clip on a sound track that plays the transition's sound

  friend bool operator==(const Transition&, const Transition&) = default;
};

// As JSON: "type" required and read first, so that a missing or null "duration" takes the type's usual
// length; "id" a fresh "tr" identifier when missing or null; "direction" and the three clip ids
// optional and written only when present. Reading checks nothing else: a transition naming no clip
// reads, and the edits refuse it.
template <>
struct JsonCodec<Transition> {
  static Result<Transition, DecodeError> read(const Json& j);
  static Json write(const Transition& t);
};

}  // namespace corvelin
