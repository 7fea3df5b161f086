#pragma once
// The three small enumerations of the edit vocabulary, each written as its word.

#include <array>
#include <string_view>

#include "core/json/enum_words.h"

namespace corvelin {

// How placed material meets what is already on the track: `place` fails where the range is taken,
// `overwrite` replaces what is there, `insert` pushes later clips right.
enum class InsertMode { place, overwrite, insert };

// How moved clips meet what is at their destination: `place` fails where it is taken, `overwrite`
// replaces it.
enum class MoveMode { place, overwrite };

// Which edge of a clip a trim moves.
enum class ClipEdge { start, end };

template <>
struct EnumWords<InsertMode> {
  static constexpr std::string_view type_name = "InsertMode";
  static constexpr std::array words = {
      EnumWord<InsertMode>{InsertMode::place, "place"},
      EnumWord<InsertMode>{InsertMode::overwrite, "overwrite"},
      EnumWord<InsertMode>{InsertMode::insert, "insert"},
  };
};

template <>
struct EnumWords<MoveMode> {
  static constexpr std::string_view type_name = "MoveMode";
  static constexpr std::array words = {
      EnumWord<MoveMode>{MoveMode::place, "place"},
      EnumWord<MoveMode>{MoveMode::overwrite, "overwrite"},
  };
};

template <>
struct EnumWords<ClipEdge> {
  static constexpr std::string_view type_name = "ClipEdge";
  static constexpr std::array words = {
      EnumWord<ClipEdge>{ClipEdge::start, "start"},
      EnumWord<ClipEdge>{ClipEdge::end, "end"},
  };
};

}  // namespace corvelin
