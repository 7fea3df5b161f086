#pragma once
// Whether an image is certainly opaque everywhere in a rectangle, so that whatever lies under it there can be
// left out of a frame: no upload, conversion or sampling of a layer that nothing of shows. The answer is
// conservative: false whenever opacity cannot be told from the tree alone (pixels that could hold alpha,
// kernels that may change it, rotations, strong minifications, regions reaching past a picture's edge).

#include "media/image/geometry.h"

namespace corvelin::image {

class Image;

// `region` in the image's space; the pixel centres inside it are what is asked about.
bool opaque_within(const Image& image, const Rect& region);

}  // namespace corvelin::image
