#pragma once
// Tiles in rows of equal height, built only near the part of the list in view: every tile is as tall as
// every other, so the rows out of view are spacers of the height they would take, and a list of hundreds of
// tiles builds only the few in view. Titles and notes between runs are always built: their heights are only
// estimated by the caller, which the rows built beyond either edge absorb.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "ui/elements/scroll.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {

struct TileGrid {
  float min_width = 112;  // a tile at its narrowest
  float gap = 8;
  float height = 127;
  float padding = 14;  // each side of the list
  std::size_t rows_beyond = 2;
};

// What the wrapping row would put on one line: as many tiles at their narrowest as fit.
inline std::size_t tiles_per_row(const TileGrid& grid, float panel_width) {
  const float width = panel_width - 2 * grid.padding;
  if (!std::isfinite(width) || width < grid.min_width) return 1;
  return std::max<std::size_t>(1, static_cast<std::size_t>((width + grid.gap) / (grid.min_width + grid.gap)));
}

// The span of the list that may be in view, as the body's scroll gives it (`ui::ScrollHandle::seen`): a list
// laid out taller than that asks for another frame, which builds the rows it then shows.
struct ListView {
  float top = 0;
  float bottom = std::numeric_limits<float>::infinity();

  bool shows(const TileGrid& grid, float y0, float y1) const {
    const float margin = static_cast<float>(grid.rows_beyond) * (grid.height + grid.gap);
    return y1 >= top - margin && y0 <= bottom + margin;
  }
};

inline ListView list_view(ui::ScrollHandle scroll, const ui::Window& window) {
  const float height = window.size().height;
  if (!(height > 0) || !std::isfinite(height)) return {};
  const ui::ScrollHandle::Seen seen = scroll.seen(height);
  return {seen.top, seen.bottom};
}

// `count` tiles in rows of `per_row`, `below` px under the last; the rows out of `view` are spacers. `y` is
// where the rows start in the list, and moves past them.
template <class Tile>
ui::Div tile_rows(const TileGrid& grid, std::size_t count, std::size_t per_row, float below, const ListView& view,
                  float& y, Tile tile) {
  ui::Div rows = ui::div().flex().flex_col().gap(grid.gap).padding_bottom(below).w_full();
  const std::size_t row_count = (count + per_row - 1) / per_row;
  std::size_t skipped = 0;
  const auto spacer = [&] {
    if (skipped == 0) return;
    rows.child(ui::div().flex_none().h(static_cast<float>(skipped) * (grid.height + grid.gap) - grid.gap));
    skipped = 0;
  };
  for (std::size_t r = 0; r < row_count; ++r) {
    const float row_top = y + static_cast<float>(r) * (grid.height + grid.gap);
    if (!view.shows(grid, row_top, row_top + grid.height)) {
      ++skipped;
      continue;
    }
    spacer();
    ui::Div row = ui::div().flex().flex_row().flex_none().gap(grid.gap).w_full().h(grid.height);
    for (std::size_t at = r * per_row; at < std::min(count, (r + 1) * per_row); ++at) row.child(tile(at));
    rows.child(std::move(row));
  }
  spacer();
  if (row_count > 0) y += static_cast<float>(row_count) * (grid.height + grid.gap) - grid.gap;
  y += below;
  return rows;
}

}  // namespace corvelin::app::library_view
