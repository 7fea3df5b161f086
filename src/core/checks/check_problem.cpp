/*
 * Turns findings into JSON, puts them in report order and formats the numbers their messages
 * quote. The writer of a problem nests the cut edge under its own key, and optional fields that
 * are empty leave no key at all. Nothing here keeps state, so the functions can be called in any
 * order.
 */
#include "core/checks/check_problem.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj_out.h"

namespace corvelin {

Json JsonCodec<CheckProblemCutEdge>::write(const CheckProblemCutEdge& edge) {
  return Json::from(
      ObjOut().put("clipID", edge.clipID).put("edge", edge.edge).put_opt("to", edge.to).put_opt("fix", edge.fix));
}

Json JsonCodec<CheckProblem>::write(const CheckProblem& problem) {
  return Json::from(ObjOut()
                        .put("kind", problem.kind)
                        .put("start", problem.start)
                        .put("end", problem.end)
                        .put_opt("frames", problem.frames)
                        .put("message", problem.message)
                        .put("clipIDs", problem.clipIDs)
                        .put_opt("cut", problem.cut)
                        .put_opt("fix", problem.fix));
}

namespace quality_check {

std::vector<CheckProblem> sorted_by_start_and_kind(std::vector<CheckProblem> problems) {
  // Comparing words instead of enum values makes the order independent of where a kind stands in
  // the enum: clippedWord sorts before gap.
  std::stable_sort(problems.begin(), problems.end(), [](const CheckProblem& a, const CheckProblem& b) {
    if (a.start != b.start) return a.start < b.start;
    return word_of(a.kind) < word_of(b.kind);
  });
  return problems;
}

std::string duration_text(Time duration) {
  const double seconds = duration.seconds();
  return seconds < 10 ? fmt::format("{:.2f} s", seconds) : fmt::format("{:.1f} s", seconds);
}

std::string frame_rate_text(const FrameRate& rate) {
  // Only a denominator of exactly 1 drops the decimals: 60/2 prints 30.00, and 30000/1001 prints
  // 29.97.
  if (rate.denominator == 1) return fmt::format("{}", rate.numerator);
  return fmt::format("{:.2f}", static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator));
}

}  // namespace quality_check
}  // namespace corvelin
