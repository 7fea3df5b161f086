/*
 * Keeps one count for each distinct text between calls: hear() decides whether a repeat is spoken
 * or only counted, and finish() reports the counts left unspoken, then forgets them.
 */
#include "core/log/repeated_lines.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

namespace corvelin::log {

std::optional<std::string> RepeatedLines::hear(std::string_view text) {
  auto found = counts_.find(text);
  if (found == counts_.end()) {
    Count& count = counts_.emplace(std::string(text), Count{}).first->second;
    count.heard = 1;
    // Taken after the insertion, so the first text gets 1; finish() sorts by this because the map
    // itself is ordered by text.
    count.order = counts_.size();
    return std::string(text);
  }
  Count& count = found->second;
  ++count.heard;
  if (count.heard < count.next_said) {
    count.unsaid = true;
    return std::nullopt;
  }
  count.unsaid = false;
  // Above max / 10 the threshold stays at the maximum, since multiplying would wrap round.
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / 10;
  count.next_said = count.next_said > most ? std::numeric_limits<std::uint64_t>::max() : count.next_said * 10;
  return fmt::format("{} ({} times so far)", text, count.heard);
}

std::vector<std::string> RepeatedLines::finish() {
  std::vector<std::pair<std::size_t, std::string>> lines;
  for (const auto& [text, count] : counts_) {
    if (count.unsaid) lines.emplace_back(count.order, fmt::format("{} ({} times in all)", text, count.heard));
  }
  counts_.clear();
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> out;
  for (auto& [order, line] : lines) out.push_back(std::move(line));
  return out;
}

}  // namespace corvelin::log
