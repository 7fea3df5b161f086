#pragma once
// Words that place and mix a picture: where it is drawn around the person cut out of the camera
// picture (Depth), and how it mixes with what lies under it (BlendMode).

#include <array>
#include <optional>
#include <string_view>

#include "core/json/enum_words.h"
#include "core/json/obj.h"

namespace corvelin {

enum class Depth { front, behindSubject, background };

template <>
struct EnumWords<Depth> {
  static constexpr std::string_view type_name = "Depth";
  static constexpr std::array words = {
      EnumWord<Depth>{Depth::front, "front"},
      EnumWord<Depth>{Depth::behindSubject, "behindSubject"},
      EnumWord<Depth>{Depth::background, "background"},
  };
};

enum class BlendMode { normal, screen, add, multiply, overlay, softLight, lighten, darken };

template <>
struct EnumWords<BlendMode> {
  static constexpr std::string_view type_name = "BlendMode";
  static constexpr std::array words = {
      EnumWord<BlendMode>{BlendMode::normal, "normal"},   EnumWord<BlendMode>{BlendMode::screen, "screen"},
      EnumWord<BlendMode>{BlendMode::add, "add"},         EnumWord<BlendMode>{BlendMode::multiply, "multiply"},
      EnumWord<BlendMode>{BlendMode::overlay, "overlay"}, EnumWord<BlendMode>{BlendMode::softLight, "softLight"},
      EnumWord<BlendMode>{BlendMode::lighten, "lighten"}, EnumWord<BlendMode>{BlendMode::darken, "darken"},
  };
};

// Exact, case-sensitive matches of the words; any other text (trimmed or not) gives none.
inline std::optional<Depth> depth_from_raw(std::string_view word) { return from_word<Depth>(word); }
inline std::optional<BlendMode> blend_mode_from_raw(std::string_view word) { return from_word<BlendMode>(word); }

// The depth under `key` as clips and graphic layers read it: missing, null or a word that names no depth
// give front; a value that is not text fails "expected a string".
inline Result<Depth, DecodeError> read_depth_or_front(const Obj& o, std::string_view key) {
  auto word = TRY(o.opt<std::string>(key));
  if (!word) return Depth::front;
  return depth_from_raw(*word).value_or(Depth::front);
}

}  // namespace corvelin
