/*
 * Turns the words' line positions into a sorted column of offsets and answers lookups in both
 * directions. create fixes the order once; word_at depends on it for its binary search.
 */
#include "prompter/model/word_map.h"

#include <algorithm>

namespace corvelin::prompter {

PrompterWordMap PrompterWordMap::create(std::vector<WordMapEntry> entries) {
  PrompterWordMap map;
  if (entries.empty()) return map;
  const double first = entries.front().y;
  double floor = 0;
  for (auto& entry : entries) {
    // std::max keeps the floor when the difference is not a number.
    floor = std::max(floor, entry.y - first);
    entry.y = floor;
  }
  map.entries_ = std::move(entries);
  return map;
}

std::optional<double> PrompterWordMap::pre_scrolled_y(std::size_t index) const {
  if (index >= entries_.size()) return std::nullopt;
  const double own = entries_[index].y;
  if (index + 1 == entries_.size()) return own;
  return std::max(own, entries_[index + 1].y);
}

std::size_t PrompterWordMap::word_at(double y) const {
  const double at = std::max(y, 0.0);
  // Finds the first entry above `at`, so the one before it is the answer: with ys 0, 0, 500 and y
  // 499 that is index 1.
  const auto after =
      std::upper_bound(entries_.begin(), entries_.end(), at, [](double v, const WordMapEntry& e) { return v < e.y; });
  if (after == entries_.begin()) return 0;
  return static_cast<std::size_t>(after - entries_.begin()) - 1;
}

}  // namespace corvelin::prompter
