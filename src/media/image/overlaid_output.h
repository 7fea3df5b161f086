#pragma once
// The 4:2:0 output of a frame that lays other images over parts of a plain picture (overlaid_picture.h), drawn
// only in those parts: each part is drawn on its own as the whole frame would be drawn there, and the output is
// the picture's own planes with the parts' planes put in place. Submitting and finishing are separate, as for
// every 4:2:0 output (ycbcr_output.h); the finished planes are packed and tagged as a drawn frame's are.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/geometry/rect.h"
#include "core/result.h"
#include "media/image/overlaid_picture.h"
#include "media/image/render_error.h"
#include "media/image/ycbcr_output.h"
#include "media/io/frames/decoded_frame.h"

namespace corvelin::image {

class Context;

// Parts submitted over a picture, waiting to be finished. Finished once.
struct PendingOverlaid {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PlainPicture base;  // of the output's size: the planes outside the parts
  std::vector<std::pair<BlockRect, Pending420v>> parts;
};

// Submits each part of `picture` drawn from `image` (the frame, or the frame laid over a picture in place of the
// one it had) over `extent`; `base` is the picture whose planes show outside the parts, of the output's size.
PendingOverlaid submit_420v_over(Context& context, const Image& image, const Rect& extent,
                                 const OverlaidPicture& picture, PlainPicture base);

// The output: the base's planes with every part put in place, or the first part's failure.
Result<DecodedFrame, RenderError> finish_420v_over(Context& context, PendingOverlaid pending);

// The same output made in the base's own planes, with no copy of them: `base` is the pending base's frame, which
// nothing else reads any more (writable_picture.h). Its rows keep their lengths and its tags stay. On a part's
// failure the base is left as it was.
Result<void, RenderError> finish_420v_in_place(Context& context, PendingOverlaid pending, DecodedFrame& base);

}  // namespace corvelin::image
