/*
 * Chooses, when a program is made, the function that will draw its spans, so that drawing needs no
 * further switch on the program's kind. library_program and blur_program fill in a CpuProgram with
 * that function and its constants. The row functions then combine those constants with the
 * samplers, parameters and auxiliary textures of a DrawState and hand the work to the kernels.
 * Each call writes n texels of one target row and changes neither the program nor the draw.
 */
#include "media/image/cpu/cpu_program.h"

#include <algorithm>

#include "core/numeric/saturating.h"
#include "media/image/cpu/blur_tile.h"
#include "media/image/kernels/gaussian.h"
#include "media/image/kernels/generators.h"
#include "media/image/kernels/halving.h"
#include "media/image/kernels/nv12_read.h"
#include "media/image/kernels/point_ops.h"
#include "media/image/kernels/sampling_ops.h"

namespace corvelin::image {
namespace {

using Rows = CpuProgram::Rows;

// Stands in wherever there is nothing to draw, writing transparent black so that the target's
// earlier contents do not survive.
void clear_rows(const CpuProgram&, const DrawState&, std::uint32_t, std::uint32_t, int n, Pixels& out) {
  clear(out, n);
}

// Kernels take three input pointers whatever the op, so spans the op does not use are cleared
// instead of left uninitialised. op_rows picks this function only when point_kernel gives a
// kernel, so the call through it below is not null.
void point_rows(const CpuProgram& program, const DrawState& d, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  Pixels in[3];
  const int inputs = point_inputs(program.op);
  for (int j = 0; j < 3; ++j) {
    if (j < inputs) {
      sample_row(d.samplers[static_cast<std::size_t>(j)], d.origin_x, d.origin_y, x0, y, n, in[j]);
    } else {
      clear(in[j], n);
    }
  }
  const KernelArgs args{&in[0], &in[1], &in[2], d.params.data(), &d.aux0, n};
  point_kernel(program.op)(args, out);
}

void generator_rows(const CpuProgram& program, const DrawState& d, std::uint32_t x0, std::uint32_t y, int n,
                    Pixels& out) {
  Points at;
  row_points(d.origin_x, d.origin_y, x0, y, n, at);
  const Vec4& map = d.params[kGeneratorMapParam];
  const Vec4& translation = d.params[kGeneratorMapParam + 1];
  // The third component of the second map vector is the flag. A draw that leaves it at zero
  // generates from the unmapped points.
  if (translation[2] > 0.5f) map_points(map, translation, at, n);
  generate(program.op, d.params.data(), at, n, out);
}

void sampling_rows(const CpuProgram& program, const DrawState& d, std::uint32_t x0, std::uint32_t y, int n,
                   Pixels& out) {
  // The size passed is that of the padded array, not the number of vectors the draw supplied.
  sampling_op(program.op, d.samplers[0], d.params.data(), d.params.size(), d.origin_x, d.origin_y, x0, y, n, out);
}

void gaussian_rows(const CpuProgram& program, const DrawState& d, std::uint32_t x0, std::uint32_t y, int n,
                   Pixels& out) {
  gaussian_pass(program.axis, d.samplers[0], d.params.data(), d.params.size(), d.origin_x, d.origin_y, x0, y, n, out);
}

void halve_rows(const CpuProgram&, const DrawState& d, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  // Reads the texels directly, without the sampler's other settings or the draw's origin. The axis
  // comes from the parameters, so one program serves both directions.
  halve_row(d.samplers[0].texels, d.params[0][0] > 0.5f, x0, y, n, out);
}

// Sizes travel as floats among the parameters. A plain cast of a negative, huge or NaN value would
// be undefined behaviour, hence the saturating one.
std::uint32_t size_param(float v) { return saturating_cast<std::uint32_t>(v); }

void halve_level_rows(const CpuProgram& program, const DrawState& d, std::uint32_t x0, std::uint32_t y, int n,
                      Pixels& out) {
  halve_level_row(d.samplers[0].texels, program.hx, program.hy, size_param(d.params[1][2]), size_param(d.params[1][3]),
                  x0, y, n, out);
}

Nv12Planes planes_of(const DrawState& d) { return {d.aux0, d.aux1, d.params[0]}; }

void nv12_rows(const CpuProgram&, const DrawState& d, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  nv12_row(planes_of(d), x0, y, n, out);
}

void nv12_level_rows(const CpuProgram& program, const DrawState& d, std::uint32_t x0, std::uint32_t y, int n,
                     Pixels& out) {
  nv12_level_row(planes_of(d), program.hx, program.hy, size_param(d.params[1][2]), size_param(d.params[1][3]), x0, y, n,
                 out);
}

// The uploaded picture, top row first, read into rows that count from the bottom.
void rgba_rows(const CpuProgram&, const DrawState& d, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  // Signed 64-bit, so that a y past the picture's height gives a negative row instead of wrapping
  // to a huge one. With height 2, target row 0 reads row 1 and target row 1 reads row 0.
  const std::int64_t row = std::int64_t{d.aux0.height} - 1 - y;
  texel_row(d.aux0, x0, row, n, false, out);
}

// Falls through to clear_rows for a number that no family claims, so the result is not null and an
// unknown op still draws, as transparent black.
Rows op_rows(Op op) {
  if (point_kernel(op) != nullptr) return point_rows;
  if (is_generator(op)) return generator_rows;
  if (is_sampling_op(op)) return sampling_rows;
  if (op == Op::gaussian_x || op == Op::gaussian_y) return gaussian_rows;
  return clear_rows;
}

}  // namespace

// The meaning of op depends on the kind: an op number for ProgramKind::op, the packed halvings 8 ×
// hx + hy for the level kinds, and unused for the others.
std::shared_ptr<const CpuProgram> library_program(ProgramKind kind, std::uint32_t op) {
  auto program = std::make_shared<CpuProgram>();
  switch (kind) {
    case ProgramKind::op:
      // Limited before the cast, while the test for rows looks at the number as given: 300 is
      // stored as 255 but draws with clear_rows, not with whatever op 255 might select.
      program->op = static_cast<Op>(std::min<std::uint32_t>(op, 255));
      program->axis = program->op == Op::gaussian_y ? 1 : 0;
      program->rows = op > 255 ? clear_rows : op_rows(program->op);
      break;
    case ProgramKind::halve: program->rows = halve_rows; break;
    case ProgramKind::nv12: program->rows = nv12_rows; break;
    case ProgramKind::rgba: program->rows = rgba_rows; break;
    case ProgramKind::blur: program->rows = clear_rows; break;  // blurs are made by blur_program
    case ProgramKind::nv12_level:
    case ProgramKind::halve_level:
      // An op of 9 unpacks to one halving each way, and 17 to two across and one down. Both counts
      // are capped at kMaxLevelHalvings.
      program->hx = std::min(op / 8, kMaxLevelHalvings);
      program->hy = std::min(op % 8, kMaxLevelHalvings);
      program->rows = kind == ProgramKind::nv12_level ? nv12_level_rows : halve_level_rows;
      break;
  }
  return program;
}

// An axis of 0 runs across and any other value down. Both ways of drawing are set: tile writes
// straight into the target, while rows yields single spans for targets that tiles do not serve.
std::shared_ptr<const CpuProgram> blur_program(std::uint32_t axis, std::uint32_t taps) {
  auto program = std::make_shared<CpuProgram>();
  program->op = axis == 0 ? Op::gaussian_x : Op::gaussian_y;
  program->axis = axis == 0 ? 0 : 1;
  program->taps = taps;
  program->rows = gaussian_rows;
  program->tile = blur_tile;
  // Across, each task loads whole rows; down, a tile of one span's columns loads its rows once for all of
  // its outputs.
  program->tile_width = axis == 0 ? 0 : kLanes;
  program->tile_height = axis == 0 ? 0 : kBlurTileRows;
  return program;
}

}  // namespace corvelin::image
