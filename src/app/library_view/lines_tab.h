#pragma once
// The Library's Lines tab: what it reads off the Lines model for each line and take chip, and the bar that
// shows how much of the Script is on the timeline.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/time.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::library_tabs::lines {
struct Line;
struct Lines;
struct Reading;
}  // namespace corvelin::app::library_tabs::lines

namespace corvelin::app::library_view {

// The reading the line plays from, if any.
const library_tabs::lines::Reading* playing(const library_tabs::lines::Line& line);

// Where a click on the line jumps: the start of the playing reading's first stretch on the timeline.
std::optional<Time> jump_time(const library_tabs::lines::Line& line);

// The line under the playhead (seconds): inside one of the playing reading's stretches, start included.
bool is_current(const library_tabs::lines::Line& line, double playhead);

enum class Chip : std::uint8_t { playing, has_it, missing };

// A take's chip on a line: the take's playing reading, else its first, else none (missing), and the reading
// number a click swaps to (1 when the take doesn't have the line).
struct ChipFor {
  Chip state = Chip::missing;
  std::int64_t reading = 1;

  friend bool operator==(const ChipFor&, const ChipFor&) = default;
};
ChipFor chip_for(const library_tabs::lines::Line& line, std::string_view take_id);

// The shares of the Script's lines that play (white) and that were read but don't play (grey).
struct Coverage {
  double covered = 0;
  double waiting = 0;

  friend bool operator==(const Coverage&, const Coverage&) = default;
};
Coverage coverage_of(const library_tabs::lines::Lines& lines);

// The driver's read-out of the tab: "lines busy {} [{}]", each line as its id and its chips, "T{n}=plays",
// "=has" or "=missing" (none when nobody read it), the lines joined by "; ". No model reads "[]".
std::string lines_dump(const library_tabs::lines::Lines* lines, bool busy);

// The 4 px bar of those two shares over its dark track.
ui::Div coverage(const library_tabs::lines::Lines& lines);

}  // namespace corvelin::app::library_view
