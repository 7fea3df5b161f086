#pragma once
// Whether an image, over an output rectangle, is nothing but one decoded picture: two-plane video-range 4:2:0 that
// the engine reads with the BT.709 matrix, laid over the whole rectangle by a scale and a move alone (no flip,
// rotation, crop into it or kernel) with nothing drawn over it. The engine's 4:2:0 output of such an image is
// the picture itself (scaled to the output's size), give or take its round trip through RGB, so an encoder can
// take the picture's planes instead. The answer is exact and conservative: any node it does not know for certain
// makes it none.

#include <memory>
#include <optional>

#include "core/geometry/rect.h"
#include "media/io/frames/decoded_frame.h"

namespace corvelin::image {

class Image;
struct Node;

struct PlainPicture {
  std::shared_ptr<const Node> source;   // the source node: holding it keeps `frame` alive
  const DecodedFrame* frame = nullptr;  // the picture, inside the source node
};

// The picture `image` is over `extent` (engine space), if it is nothing but one.
std::optional<PlainPicture> plain_picture(const Image& image, const Rect& extent);

}  // namespace corvelin::image
