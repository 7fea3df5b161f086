#pragma once
// The point-wise kernels: each computes its op at every lane of a span from the values of up to three
// inputs at the same points (a, b, c) and the op's parameter vectors. Values are premultiplied; colour
// kernels work on straight colour and premultiply their result again. A fused program and a single-op
// pass call the same functions, so both draw the same values.

#include "media/image/kernels/bilinear.h"
#include "media/image/kernels/op.h"
#include "media/image/kernels/pixels.h"

namespace corvelin::image {

struct KernelArgs {
  const Pixels* a = nullptr;  // inputs 0, 1, 2: never null (a missing input is transparent)
  const Pixels* b = nullptr;
  const Pixels* c = nullptr;
  const Vec4* p = nullptr;            // the op's parameter vectors; as many as it reads must be there
  const TexelSource* cube = nullptr;  // op 11: the colour cube, n·n texels wide and n high
  int n = 0;
};

// `out` never aliases an input.
using PointKernel = void (*)(const KernelArgs& args, Pixels& out);

// The kernel of ops 1 to 11, 18, 30 to 38 and 40; null for every other op.
PointKernel point_kernel(Op op);

// How many inputs the op reads at the point (0 to 3), for ops with a point kernel.
int point_inputs(Op op);

}  // namespace corvelin::image
