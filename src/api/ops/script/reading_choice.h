#pragma once
// Which reading of each Script line is kept: readings scored under a rule, ranked, and chosen for a whole
// Script so that the kept readings play in the Script's order; and the sentence that explains each choice.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/ops/script/reading_candidates.h"
#include "core/json/enum_words.h"

namespace corvelin {

enum class TakeRule { best, fluent, last };
template <>
struct EnumWords<TakeRule> {
  static constexpr std::string_view type_name = "TakeRule";
  static constexpr std::array words = {
      EnumWord<TakeRule>{TakeRule::best, "best"},
      EnumWord<TakeRule>{TakeRule::fluent, "fluent"},
      EnumWord<TakeRule>{TakeRule::last, "last"},
  };
};

struct ScriptToolsPick {
  ScriptToolsLineKey key;
  ScriptToolsCandidate chosen;
  ScriptToolsCandidate first;                // the top of the line's ranking under the rule alone
  std::vector<ScriptToolsCandidate> others;  // the other eligible readings, ranked, without `chosen`
  bool out_of_order = false;                 // `chosen` does not start after the line before's reading
};

using ScriptToolsLine = std::pair<ScriptToolsLineKey, std::vector<ScriptToolsCandidate>>;

namespace script_tools {

// What breaking the Script's order costs, and what a rejected take's reading costs on top of its own.
inline constexpr double kOutOfOrderCost = 100'000;
inline constexpr double kRejectedCost = 1'000;

std::vector<double> costs(const std::vector<ScriptToolsCandidate>& candidates, TakeRule rule);
std::vector<ScriptToolsCandidate> ranked(const std::vector<ScriptToolsCandidate>& candidates, TakeRule rule);
// One pick per line with a reading at least half on the timeline, in the lines' order.
std::vector<ScriptToolsPick> choose(const std::vector<ScriptToolsLine>& lines, TakeRule rule);
std::string why(const ScriptToolsPick& pick, TakeRule rule);
// "1 dropped, 2 added", or "clean".
std::string describe(const ScriptToolsCandidate& candidate);

}  // namespace script_tools
}  // namespace corvelin
