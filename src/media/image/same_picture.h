#pragma once
// Whether two image trees certainly give the same pixels: the same nodes, or nodes of the same kind with equal
// parameters over children that are the same in turn. A source is the same only as itself (its pixels are not
// compared), so the answer is conservative: false whenever it cannot be told from the trees alone. A viewer
// that composes a picture equal to the one on show need not draw it again.

namespace corvelin::image {

class Image;

bool same_picture(const Image& a, const Image& b);

}  // namespace corvelin::image
