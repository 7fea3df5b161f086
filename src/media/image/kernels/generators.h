#pragma once
// The generators: ops 20 (rounded rectangle), 21 (radial gradient), 22 (linear gradient) and 23 (click
// ripple) draw from their three parameter vectors alone, at each point of a span.

#include "media/image/kernels/op.h"
#include "media/image/kernels/pixels.h"

namespace corvelin::image {

// Op 20 to 23 at the points; every other op gives transparent black. `p` points at the op's three vectors.
void generate(Op op, const Vec4* p, const Points& at, int n, Pixels& out);

// The points through a transform pushed into a generator: m = (a, b, c, d), t = (tx, ty, …); a point
// becomes (a x + c y + tx, b x + d y + ty).
void map_points(const Vec4& m, const Vec4& t, Points& at, int n);

}  // namespace corvelin::image
