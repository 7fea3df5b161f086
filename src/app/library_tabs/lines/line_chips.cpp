/*
 * Derives what the Lines tab shows from a finished Lines value, without changing it. A line's
 * first on-timeline reading stands for the line in the jump time and the playhead test, while
 * chips are worked out take by take.
 */
#include "app/library_tabs/lines/line_chips.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/library_tabs/lines/lines.h"

namespace corvelin::app::library_tabs::lines {

const Reading* playing(const Line& line) {
  for (const Reading& r : line.readings)
    if (r.on_timeline) return &r;
  return nullptr;
}

std::optional<Time> jump_time(const Line& line) {
  const Reading* r = playing(line);
  if (!r || r->spans.empty()) return std::nullopt;
  return r->spans.front().start;
}

// The end of a span is excluded: with a span from 2 s to 5 s the line is current at 2 but not at
// 5, so a line starting at 5 takes over cleanly.
bool is_current(const Line& line, double playhead) {
  const Reading* r = playing(line);
  if (!r) return false;
  return std::any_of(r->spans.begin(), r->spans.end(), [&](const TimeRange& span) {
    return span.start.seconds() <= playhead && playhead < span.end().seconds();
  });
}

// A playing reading wins over an earlier one that doesn't play: if occurrence 1 is off the
// timeline and 2 is on it, the chip is playing with 2.
ChipFor chip_for(const Line& line, std::string_view take_id) {
  const Reading* found = nullptr;
  for (const Reading& r : line.readings) {
    if (r.take_id != take_id) continue;
    if (r.on_timeline) return ChipFor{Chip::playing, r.occurrence};
    if (!found) found = &r;
  }
  if (!found) return ChipFor{};
  return ChipFor{Chip::has_it, found->occurrence};
}

Coverage coverage_of(const Lines& lines) {
  std::size_t n = 0, covered = 0, waiting = 0;
  for (const Chapter& chapter : lines.chapters)
    for (const Line& line : chapter.lines) {
      ++n;
      if (playing(line))
        ++covered;
      else if (!line.readings.empty())
        ++waiting;
    }
  // At least 1, so a Script without lines gives 0 and 0 instead of dividing by zero.
  const double all = static_cast<double>(std::max<std::size_t>(n, 1));
  return Coverage{static_cast<double>(covered) / all, static_cast<double>(waiting) / all};
}

std::string lines_dump(const Lines* lines, bool busy) {
  std::string listed;
  if (lines) {
    for (const Chapter& chapter : lines->chapters)
      for (const Line& line : chapter.lines) {
        if (!listed.empty()) listed += "; ";
        listed += line.id;
        if (line.readings.empty()) continue;
        for (const auto& [take_id, number] : lines->takes) {
          const Chip state = chip_for(line, take_id).state;
          listed += fmt::format(" T{}={}", number,
                                state == Chip::playing  ? "plays"
                                : state == Chip::has_it ? "has"
                                                        : "missing");
        }
      }
  }
  return fmt::format("lines busy {} [{}]", busy ? "true" : "false", listed);
}

}  // namespace corvelin::app::library_tabs::lines
