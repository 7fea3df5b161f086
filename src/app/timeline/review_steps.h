#pragma once
// The review bar's arithmetic, apart from the editor that runs it: which change a step lands on, the watched
// ranges that keeping a change marks, the before picture's bytes made ready for the screen, and the bar's line
// in the driver's read-out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/timeline/review_bar.h"
#include "core/time/time_range.h"

namespace corvelin::app::timeline {

// The change's place in the list, found by revision.
std::optional<std::size_t> change_index(const std::vector<review_bar::Change>& changes,
                                        std::optional<std::int64_t> revision);
const review_bar::Change* change_of(const std::vector<review_bar::Change>& changes,
                                    std::optional<std::int64_t> revision);

// The revision a step forward or backward lands on, wrapping round; from no listed change, the first or the
// last. None with no changes.
std::optional<std::int64_t> stepped(const std::vector<review_bar::Change>& changes, std::optional<std::int64_t> current,
                                    bool forward);

// The change's spans as time ranges on the 48 kHz grid, for the watched marks.
std::vector<TimeRange> watched_of(const review_bar::Change& change);

// RGBA bytes made BGRA in place; false (and the bytes left alone) when fewer than width × height × 4.
bool to_bgra(std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height);

// What the bar's line in the driver's read-out is made from.
struct ReviewLine {
  bool open = false;
  std::size_t changes = 0;
  std::optional<std::size_t> index;  // the shown change's place; none when the bar draws nothing
  const review_bar::Change* change = nullptr;
  bool before = false;
  bool making = false;                            // the before picture is being made
  std::optional<std::pair<int, int>> frame_size;  // of the before picture the shown change has
  std::string undo;                               // the Undo button's label
};

// "reviewbar open {i} of {n} rev {r} {title} at {t} before {b} {frame} undo {label}", or
// "reviewbar closed changes {n}".
std::string review_line(const ReviewLine& line);

}  // namespace corvelin::app::timeline
