/*
 * Finds the nearest string by edit distance, ignoring case. Both public overloads hand over to one
 * template, which lower-cases and decodes the name and each candidate into scalar values, drops
 * candidates on length alone where it can, and measures the rest. The two table rows are buffers
 * shared by all candidates of one call.
 */
#include "api/schema/closest_name.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::command_schema {
namespace {

constexpr std::size_t kMaxDistance = 2;

std::u32string lowered_scalars(std::string_view text) {
  const std::string lower = to_lower(text);
  std::u32string out;
  out.reserve(lower.size());
  // The loop has no step of its own, since decode_next moves i past the bytes it read.
  for (std::size_t i = 0; i < lower.size();) out.push_back(utf8::decode_next(lower, i));
  return out;
}

// The Levenshtein distance with two rows of the table.
std::size_t distance(const std::u32string& a, const std::u32string& b, std::vector<std::size_t>& previous,
                     std::vector<std::size_t>& current) {
  // resize keeps old contents from the last candidate, but each slot is written before it is read.
  previous.resize(b.size() + 1);
  current.resize(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    // The finished row ends up in previous, so the result is read there, even when a is empty and
    // no row was computed.
    std::swap(previous, current);
  }
  return previous[b.size()];
}

template <class Candidate>
std::optional<std::string> nearest(std::string_view name, std::span<const Candidate> candidates) {
  const std::u32string wanted = lowered_scalars(name);
  std::vector<std::size_t> previous, current;
  std::optional<std::string> best;
  // Starting at 3 refuses a candidate three edits away, and the strict comparison below keeps the
  // earlier of two equals.
  std::size_t best_distance = kMaxDistance + 1;
  for (const Candidate& candidate : candidates) {
    const std::u32string other = lowered_scalars(candidate);
    // Lengths further apart than the best so far cannot do better.
    const std::size_t gap = wanted.size() > other.size() ? wanted.size() - other.size() : other.size() - wanted.size();
    if (gap >= best_distance) continue;
    const std::size_t d = distance(wanted, other, previous, current);
    if (d < best_distance) {
      best_distance = d;
      best = std::string(candidate);
    }
  }
  return best;
}

}  // namespace

std::optional<std::string> closest(std::string_view name, std::span<const std::string_view> candidates) {
  return nearest(name, candidates);
}

std::optional<std::string> closest(std::string_view name, std::span<const std::string> candidates) {
  return nearest(name, candidates);
}

}  // namespace corvelin::command_schema
