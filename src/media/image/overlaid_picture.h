#pragma once
// Whether an image, over an output rectangle, is one plain decoded picture (plain_picture.h) with other images
// laid over parts of it: a caption, a title, a bubble over a full-frame recording. Outside the parts those images
// can show in, the engine's 4:2:0 output of the frame is the picture itself, give or take its round trip through
// RGB, so only the parts need drawing. The answer is conservative: the frame must be a chain of source-over
// nodes, each laying one image over the rest, ending in the plain picture.
//
// The parts are given in whole 2 × 2 blocks of the output's planes (rows top first), so that a part drawn on its
// own has the very chroma samples the whole frame would have there: each starts on an even column and row and
// ends on an even one or at the output's edge. Parts never overlap; parts that would are merged into one.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry/rect.h"
#include "media/image/image.h"
#include "media/image/plain_picture.h"

namespace corvelin::image {

// A rectangle of output texels: columns x … x + width − 1 and plane rows y … y + height − 1, counted from the top.
struct BlockRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const BlockRect&, const BlockRect&) = default;
};

struct OverlaidPicture {
  PlainPicture base;             // the picture under everything
  std::vector<Image> over;       // what is laid over it, the topmost first
  std::vector<BlockRect> parts;  // where they can show; at least one
  std::uint32_t width = 0;       // the output's texels, as output_size gives them
  std::uint32_t height = 0;

  // The share of the output's texels the parts hold.
  double drawn_share() const;
};

// The picture `image` lays other images over, over `extent` (engine space), if it is one; none when nothing
// shows over it (plain_picture answers for that) or the output has no texels.
std::optional<OverlaidPicture> overlaid_picture(const Image& image, const Rect& extent);

// The engine-space rectangle of a part of the output over `extent`: drawn over it, an output of the part's size
// holds exactly the texels the whole output holds there.
Rect part_extent(const Rect& extent, const OverlaidPicture& picture, const BlockRect& part);

// What the frame is with `under` in place of the picture: the same images laid over it in the same order.
Image laid_over(const OverlaidPicture& picture, const Image& under);

}  // namespace corvelin::image
