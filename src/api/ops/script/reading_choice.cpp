/*
 * Scores the readings of each Script line and picks one per line, so that the picks together cost
 * least and, where possible, play in the Script's order. Flaws, lateness and rejection become one
 * number per reading, which first ranks a line's readings and then feeds a least-cost path through
 * the lines, where a step backwards in time adds a large penalty. The wording of a pick must be
 * asked for with the rule that made it, since the phrases differ by rule.
 */
#include "api/ops/script/reading_choice.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include <fmt/format.h>

namespace corvelin::script_tools {

namespace {

// Ranks by position, 0 for the latest; equal positions keep the list order.
std::vector<std::size_t> ranks_by_position(const std::vector<ScriptToolsCandidate>& candidates) {
  std::vector<std::size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return candidates[a].position() > candidates[b].position(); });
  std::vector<std::size_t> rank(candidates.size());
  // `order` lists candidates by rank; this inverts it to give each candidate its rank. Positions
  // 10, 5 and 20 give order {2, 0, 1} and ranks {1, 2, 0}.
  for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
  return rank;
}

std::string joined_parts(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

}  // namespace

// Returns one cost per candidate in the order given. Ranks are relative to this list, so the same
// reading can cost something else in another list.
std::vector<double> costs(const std::vector<ScriptToolsCandidate>& candidates, TakeRule rule) {
  const std::vector<std::size_t> rank = ranks_by_position(candidates);
  std::vector<double> out;
  out.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const ScriptToolsCandidate& c = candidates[i];
    const double r = c.take->take.status == ProductionTakeStatus::rejected ? kRejectedCost : 0.0;
    const auto d = static_cast<double>(c.fluency.dropped);
    const auto p = static_cast<double>(c.fluency.repeat_runs);
    const auto s = static_cast<double>(c.fluency.substituted);
    const auto a = static_cast<double>(c.fluency.added);
    const auto k = static_cast<double>(rank[i]);
    switch (rule) {
      case TakeRule::best:
        // Any reading but the latest pays a flat 1.5, and an incomplete one pays 5 once on top of
        // 10 per dropped word. An earlier reading with one repeat run and two added words costs 10
        // + 2 + 1.5 = 13.5; the latest with one word dropped costs 5 + 10 = 15.
        out.push_back(r + (d > 0 ? 5.0 : 0.0) + 10.0 * (d + p) + (s + a) + (rank[i] > 0 ? 1.5 : 0.0));
        break;
      // The rank term is a tie-breaker: it takes 100 places to weigh as much as one added word.
      case TakeRule::fluent: out.push_back(r + 10.0 * (d + p) + (s + a) + 0.01 * k); break;
      // Dropping any number of words costs 100 once, so a complete reading beats a later
      // incomplete one unless it is 100 or more places behind. Other flaws do not count here.
      case TakeRule::last: out.push_back(r + (d > 0 ? 100.0 : 0.0) + k); break;
    }
  }
  return out;
}

std::vector<ScriptToolsCandidate> ranked(const std::vector<ScriptToolsCandidate>& candidates, TakeRule rule) {
  const std::vector<double> cost = costs(candidates, rule);
  std::vector<std::size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (cost[a] != cost[b]) return cost[a] < cost[b];
    // At equal cost the later reading comes first; at equal positions too, the stable sort keeps
    // the list order.
    return candidates[a].position() > candidates[b].position();
  });
  std::vector<ScriptToolsCandidate> out;
  out.reserve(candidates.size());
  for (std::size_t i : order) out.push_back(candidates[i]);
  return out;
}

std::vector<ScriptToolsPick> choose(const std::vector<ScriptToolsLine>& lines, TakeRule rule) {
  struct Line {
    // Points into the caller's `lines`, which outlives the walk.
    const ScriptToolsLineKey* key;
    std::vector<ScriptToolsCandidate> readings;  // eligible, ranked
    std::vector<double> cost;
    // The least cost of picks for the lines up to this one that end in reading j; the vectors here
    // share the index of `readings`.
    std::vector<double> total;
    std::vector<std::size_t> predecessor;
    std::vector<bool> out_of_order;
  };
  std::vector<Line> walk;
  for (const auto& [key, candidates] : lines) {
    std::vector<ScriptToolsCandidate> eligible;
    for (const ScriptToolsCandidate& c : candidates)
      if (c.eligible()) eligible.push_back(c);
    // A skipped line leaves no gap: the lines either side of it become neighbours in the order
    // check.
    if (eligible.empty()) continue;
    Line line{&key, ranked(eligible, rule), {}, {}, {}, {}};
    // Costs are worked out again on the ranked list, so that cost[j] belongs to readings[j];
    // readings at the same position may have swapped ranks.
    line.cost = costs(line.readings, rule);
    walk.push_back(std::move(line));
  }
  // The code below reads the last line and size() - 1, so it needs at least one line.
  if (walk.empty()) return {};

  for (std::size_t n = 0; n < walk.size(); ++n) {
    Line& line = walk[n];
    const std::size_t count = line.readings.size();
    line.total.assign(count, 0);
    line.predecessor.assign(count, 0);
    line.out_of_order.assign(count, false);
    if (n == 0) {
      line.total = line.cost;
      continue;
    }
    const Line& before = walk[n - 1];
    for (std::size_t j = 0; j < count; ++j) {
      const Time at = line.readings[j].position();
      double smallest = std::numeric_limits<double>::infinity();
      for (std::size_t l = 0; l < before.readings.size(); ++l) {
        // Starting at the same position as the reading before counts as out of order too.
        const bool broken = before.readings[l].position() >= at;
        const double sum = before.total[l] + line.cost[j] + (broken ? kOutOfOrderCost : 0.0);
        // The strict comparison keeps the better-ranked predecessor on a tie.
        if (sum < smallest) {
          smallest = sum;
          line.predecessor[j] = l;
          line.out_of_order[j] = broken;
        }
      }
      line.total[j] = smallest;
    }
  }

  std::vector<std::size_t> kept(walk.size());
  const std::vector<double>& last_total = walk.back().total;
  kept.back() = static_cast<std::size_t>(std::min_element(last_total.begin(), last_total.end()) - last_total.begin());
  // Runs from the last line back, because each line's pick names the predecessor to keep in the
  // line before.
  for (std::size_t n = walk.size() - 1; n > 0; --n) kept[n - 1] = walk[n].predecessor[kept[n]];

  std::vector<ScriptToolsPick> picks;
  picks.reserve(walk.size());
  for (std::size_t n = 0; n < walk.size(); ++n) {
    const Line& line = walk[n];
    ScriptToolsPick pick{*line.key, line.readings[kept[n]], line.readings.front(), {}, line.out_of_order[kept[n]]};
    for (std::size_t j = 0; j < line.readings.size(); ++j)
      if (j != kept[n]) pick.others.push_back(line.readings[j]);
    picks.push_back(std::move(pick));
  }
  return picks;
}

std::string why(const ScriptToolsPick& pick, TakeRule rule) {
  const Time at = pick.chosen.position();
  // True as well when there are no other readings; another reading at the same position makes it
  // false.
  const bool latest = std::all_of(pick.others.begin(), pick.others.end(),
                                  [&](const ScriptToolsCandidate& o) { return o.position() < at; });
  std::vector<std::string> parts;
  // When order overruled the ranking, that is the reason given, and the rule's own phrase is left
  // out.
  if (!same_reading(pick.chosen, pick.first)) {
    parts.push_back(
        fmt::format("keeps the Script's order (the reading in {}, {}, plays out of order with the lines either side)",
                    pick.first.take->take.id, describe(pick.first)));
    parts.push_back(describe(pick.chosen));
    return joined_parts(parts, "; ");
  }
  switch (rule) {
    case TakeRule::best:
      if (latest) {
        parts.emplace_back(pick.chosen.fluency.dropped > 0 ? "the latest reading (none is complete)"
                                                           : "the latest complete reading");
      } else {
        const ScriptToolsCandidate* later = nullptr;
        // Finds the nearest later reading: with the pick at 10 s and others at 30 and 20 s, the
        // one at 20. If the others merely tie on position, no phrase is added and the description
        // stands alone.
        for (const ScriptToolsCandidate& o : pick.others)
          if (o.position() > at && (!later || o.position() < later->position())) later = &o;
        if (later)
          parts.push_back(fmt::format("cleaner than the later one in {} ({})", later->take->take.id, describe(*later)));
      }
      break;
    case TakeRule::fluent: parts.emplace_back(latest ? "the cleanest, and the latest" : "the cleanest"); break;
    case TakeRule::last: parts.emplace_back(latest ? "the last reading" : "the last complete reading"); break;
  }
  parts.push_back(describe(pick.chosen));
  if (pick.out_of_order) parts.emplace_back("out of the Script's order");
  return joined_parts(parts, "; ");
}

std::string describe(const ScriptToolsCandidate& candidate) {
  const ScriptToolsFluency& f = candidate.fluency;
  std::vector<std::string> parts;
  if (f.dropped > 0) parts.push_back(fmt::format("{} dropped", f.dropped));
  // Counts repeated words, while the cost counts runs of them: two words repeated together read "2
  // said twice" but cost 10 once. An unmeasured reading has no figure here and gets no mention.
  if (f.repeated && *f.repeated > 0) parts.push_back(fmt::format("{} said twice", *f.repeated));
  if (f.added > 0) parts.push_back(fmt::format("{} added", f.added));
  if (f.substituted > 0) parts.push_back(fmt::format("{} misheard or changed", f.substituted));
  return parts.empty() ? std::string("clean") : joined_parts(parts, ", ");
}

}  // namespace corvelin::script_tools
