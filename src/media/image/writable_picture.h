#pragma once
// Whether a frame's plain picture (plain_picture.h) may be written in place: nothing but the frame reaches it any
// more. A frame drawn in parts over its picture (overlaid_output.h) then puts the parts into the picture's own
// planes instead of into a copy of them. A picture that anything else still holds (the next frame composed over
// the same still, a source's latest picture kept for the frames ahead, an earlier frame the encoder still reads)
// is never written, as that holder would see the parts too.
//
// The answer is counted from the holders of the nodes on the way from the image down to the picture: the image's
// own node held `image_holders` times in all, every node below it once (by the node above), and the picture's
// node by the node above and by `picture_holders` more (the caller's copies of the plain picture). A picture
// reached along two ways, or any holder more, makes it none.

#include <vector>

#include "media/image/plain_picture.h"
#include "media/io/frames/decoded_frame.h"

namespace corvelin::image {

class Image;

DecodedFrame* writable_picture(const Image& image, long image_holders, const PlainPicture& picture,
                               long picture_holders);

// The same for a picture no image reaches any more: held by the caller's `picture_holders` copies alone.
DecodedFrame* writable_picture(const PlainPicture& picture, long picture_holders);

// Every decoded picture that nothing but the image reaches, by the same count, wherever it lies in the image
// (under filters, masks, blurs and kernels as well): the image's node held `image_holders` times, every node
// below it once. A frame done with may give their planes back for later pictures to be decoded into.
std::vector<DecodedFrame*> sole_pictures(const Image& image, long image_holders);

}  // namespace corvelin::image
