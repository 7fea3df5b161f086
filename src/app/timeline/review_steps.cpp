/*
 * Works out which change a step lands on, the time ranges a change covers, the byte order of a
 * picture and the bar's read-out line. Changes are looked up by revision through change_index,
 * which change_of and stepped both build on. The functions keep no state between calls; to_bgra
 * alone alters what it is given.
 */
#include "app/timeline/review_steps.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/params/debug_text.h"
#include "core/time/time.h"

namespace corvelin::app::timeline {

std::optional<std::size_t> change_index(const std::vector<review_bar::Change>& changes,
                                        std::optional<std::int64_t> revision) {
  if (!revision) return std::nullopt;
  const auto found = std::find_if(changes.begin(), changes.end(),
                                  [&](const review_bar::Change& change) { return change.revision == *revision; });
  if (found == changes.end()) return std::nullopt;
  return static_cast<std::size_t>(found - changes.begin());
}

// The pointer leads into the caller's vector, so it lasts only until that vector is changed or
// destroyed.
const review_bar::Change* change_of(const std::vector<review_bar::Change>& changes,
                                    std::optional<std::int64_t> revision) {
  const std::optional<std::size_t> at = change_index(changes, revision);
  return at ? &changes[*at] : nullptr;
}

std::optional<std::int64_t> stepped(const std::vector<review_bar::Change>& changes, std::optional<std::int64_t> current,
                                    bool forward) {
  const std::size_t n = changes.size();
  // Must come first: with no changes, n - 1 would wrap round and % n would divide by zero.
  if (n == 0) return std::nullopt;
  const std::optional<std::size_t> at = change_index(changes, current);
  std::size_t next = 0;
  if (!at) {
    next = forward ? 0 : n - 1;
  } else {
    // Adding n before taking 1 keeps the unsigned index from wrapping below zero: from 0 of 3, (0
    // + 3 - 1) % 3 = 2.
    next = forward ? (*at + 1) % n : (*at + n - 1) % n;
  }
  return changes[next].revision;
}

std::vector<TimeRange> watched_of(const review_bar::Change& change) {
  std::vector<TimeRange> ranges;
  ranges.reserve(change.windows.size());
  for (const auto& [start, end] : change.windows) {
    const Time from = Time::from_seconds(start);
    const Time to = Time::from_seconds(end);
    // The length is the difference of the rounded ends, so the range ends exactly on the rounded
    // end.
    ranges.push_back(TimeRange{from, to - from});
  }
  return ranges;
}

bool to_bgra(std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height) {
  // Widened to 64 bits before multiplying: 100,000 by 100,000 pixels need 40,000,000,000 bytes,
  // more than 32 bits can hold.
  const std::uint64_t needed = std::uint64_t{width} * height * 4;
  if (pixels.size() < needed) return false;
  // Red and blue trade places while green and alpha stay; bytes beyond the needed size are left
  // alone.
  for (std::uint64_t at = 0; at < needed; at += 4) std::swap(pixels[at], pixels[at + 2]);
  return true;
}

std::string review_line(const ReviewLine& line) {
  // All three are needed to print the open line, since index and change are dereferenced below.
  if (!line.open || !line.index || line.change == nullptr) {
    return fmt::format("reviewbar closed changes {}", line.changes);
  }
  std::string frame = "frame none";
  // While a picture is being made this wins, even if a frame size is also set.
  if (line.making) {
    frame = "frame making";
  } else if (line.frame_size) {
    frame = fmt::format("frame {}x{}", line.frame_size->first, line.frame_size->second);
  }
  // The index counts from 0 and the line from 1, so index 1 of 3 prints as 2 of 3.
  return fmt::format("reviewbar open {} of {} rev {} {} at {:.2f} before {} {} undo {}", *line.index + 1, line.changes,
                     line.change->revision, debug_quoted(line.change->title()), line.change->start, line.before, frame,
                     debug_quoted(line.undo));
}

}  // namespace corvelin::app::timeline
