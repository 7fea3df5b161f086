#pragma once
// What every quality check of the timeline reports: one problem per finding, with its kind, the stretch of the
// timeline it concerns, a sentence for the user, the clips involved and, where one is known, the edit that
// repairs it. Problems are written as JSON for the engine's callers, never read back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/edit_command.h"
#include "core/commands/edit_words.h"
#include "core/json/enum_words.h"
#include "core/time/frame_rate.h"
#include "core/time/time.h"

namespace corvelin {

enum class CheckProblemKind {
  gap,
  black,
  flicker,
  unkeyed,
  whiteBlock,
  soft,
  deadAir,
  pageChange,
  sliver,
  clippedWord,
  lowFrameRate,
};

template <>
struct EnumWords<CheckProblemKind> {
  using K = CheckProblemKind;
  static constexpr std::string_view type_name = "CheckProblemKind";
  static constexpr std::array words = {
      EnumWord<K>{K::gap, "gap"},
      EnumWord<K>{K::black, "black"},
      EnumWord<K>{K::flicker, "flicker"},
      EnumWord<K>{K::unkeyed, "unkeyed"},
      EnumWord<K>{K::whiteBlock, "whiteBlock"},
      EnumWord<K>{K::soft, "soft"},
      EnumWord<K>{K::deadAir, "deadAir"},
      EnumWord<K>{K::pageChange, "pageChange"},
      EnumWord<K>{K::sliver, "sliver"},
      EnumWord<K>{K::clippedWord, "clippedWord"},
      EnumWord<K>{K::lowFrameRate, "lowFrameRate"},
  };
};

// The clip edge a cut-check problem is about.
struct CheckProblemCutEdge {
  std::string clipID;
  ClipEdge edge = ClipEdge::start;
  std::optional<Time> to;          // where the edge should go
  std::optional<EditCommand> fix;  // the command that moves it

  friend bool operator==(const CheckProblemCutEdge&, const CheckProblemCutEdge&) = default;
};

struct CheckProblem {
  CheckProblemKind kind = CheckProblemKind::gap;
  Time start;
  Time end;                             // exclusive
  std::optional<std::uint64_t> frames;  // rendered frames spanned; the frame checks alone set it
  std::string message;                  // whole sentences for the user
  std::vector<std::string> clipIDs;     // in the check's order; may be empty
  std::optional<CheckProblemCutEdge> cut;
  std::optional<EditCommand> fix;  // an edit that repairs the problem when applied unchanged

  friend bool operator==(const CheckProblem&, const CheckProblem&) = default;
};

// "clipIDs" always, "start", "end", "kind", "message", and "frames", "cut" and "fix" only when present.
template <>
struct JsonCodec<CheckProblemCutEdge> {
  static Json write(const CheckProblemCutEdge& edge);
};
template <>
struct JsonCodec<CheckProblem> {
  static Json write(const CheckProblem& problem);
};

namespace quality_check {

// The problems by start, then by the kind's JSON word compared byte by byte; equal ones keep their order.
std::vector<CheckProblem> sorted_by_start_and_kind(std::vector<CheckProblem> problems);

// Seconds with two decimals below 10 (chosen on the unrounded value), else one, then " s": "3.20 s", "42.0 s".
std::string duration_text(Time duration);

// A frame rate for messages: the numerator alone over a denominator of 1 ("30"), else two decimals ("29.97").
std::string frame_rate_text(const FrameRate& rate);

}  // namespace quality_check
}  // namespace corvelin
