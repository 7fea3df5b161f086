#pragma once
// The contact sheet: rendered stills in a grid on one picture, each in a black cell with its time written
// under it on a dark background, as an sRGB PNG. Cells are 8 pixels apart and from the sheet's edges, with a
// 36-pixel label band under each; the first row is at the top.

#include <cstdint>
#include <vector>

#include "api/errors/service_error.h"
#include "api/seams/render_context.h"
#include "core/colour/rgba.h"
#include "core/result.h"

namespace corvelin::text {
struct Canvas;
}

namespace corvelin::contact_sheet {

// Whole pixels. `columns` is at least 1 whenever there are frames.
struct SheetLayout {
  int columns = 1;
  int rows = 1;
  int cell_width = 0;
  int cell_height = 0;
  friend bool operator==(const SheetLayout&, const SheetLayout&) = default;
};

// A rectangle of whole pixels whose y is the distance of its lower edge from the canvas's lower edge.
struct PixelRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// Sheets above this many pixels are refused, as still pictures that large are.
inline constexpr std::int64_t kLargestSheetPixels = std::int64_t{1} << 27;

// The sheet's size: columns × (cell width + 8) + 8 by rows × (cell height + 36) + 8.
std::pair<std::int64_t, std::int64_t> sheet_size(const SheetLayout& layout);

// Every pixel of the rectangle that lies on the canvas set to the colour (straight alpha); a rectangle wholly
// off the canvas changes nothing.
void fill(text::Canvas& canvas, const PixelRect& rect, const RGBA& colour);

// The sheet of the stills in order, row by row, each fitted into its cell keeping its shape; the cells of
// frames are black, the rest of the sheet dark grey. Fails when the sheet can't be made at its size, when a
// still isn't a picture (naming its time), or when the sheet can't be encoded.
Result<std::vector<std::uint8_t>, ServiceError> compose(const std::vector<seams::SheetFrame>& frames,
                                                        const SheetLayout& layout);

}  // namespace corvelin::contact_sheet
