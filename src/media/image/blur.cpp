#include <algorithm>
#include <cmath>

#include "media/image/frame.h"

namespace corvelin::image {

// Two separable passes at full resolution, the weights computed by the passes themselves.
Tex Frame::render_blur(const Node::Blur& blur, const Rect& d) {
  constexpr double kMostTaps = 1024;
  const double sigma = blur.radius;
  double n = std::ceil(4 * sigma);
  n = n >= 1 ? std::min(n, kMostTaps) : 1;  // NaN too
  const double m = n + 1;
  const std::vector<Vec4> params{{static_cast<float>(sigma), static_cast<float>(n), 0, 0}};
  const View source = view(blur.child, grow(d, m, m));
  const Tex across = pass(grow(d, 0, m), op_number(Op::gaussian_x), {source}, params);
  return pass(d, op_number(Op::gaussian_y), {View::texture(across, true)}, params);
}

}  // namespace corvelin::image
