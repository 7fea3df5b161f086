/*
 * Gives a pass its short label and an estimate of its texel reads. The estimate is the target's
 * area times a factor: bound inputs times reads per input for op, fused and blur passes, a flat 2
 * for the rest. Reads per input come from the op number and parameters, so those must be set
 * before the cost is asked for.
 */
#include "media/image/pass.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "media/image/image.h"
#include "media/image/kernels/op.h"

namespace corvelin::image {
namespace {

// The reads each target texel makes through one input, by the op.
double taps(std::uint32_t op, const std::vector<Vec4>& params) {
  const auto param = [&](std::size_t vector, std::size_t lane) -> double {
    // A missing vector reads as 0 rather than past the end; the floor of 1 below then still gives
    // a usable estimate.
    return vector < params.size() ? params[vector][lane] : 0.0;
  };
  double t = 1;
  switch (op) {
    case op_number(Op::morphology_maximum):
    case op_number(Op::morphology_minimum): t = std::pow(2 * std::floor(param(0, 0)) + 1, 2); break;
    case op_number(Op::gaussian_x):
    case op_number(Op::gaussian_y): t = 2 * param(0, 1) + 1; break;
    case op_number(Op::zoom_blur): t = 100; break;
    case op_number(Op::motion_blur_pass): t = 6 * std::ceil(param(0, 0)) + 1; break;
    case op_number(Op::motion_blur_samples): t = param(kMotionBlurSamples, 0); break;
    default: break;
  }
  return t >= 1 ? t : 1;  // NaN too
}

}  // namespace

std::string Pass::label() const {
  switch (program) {
    case PassProgram::op: return fmt::format("op{}", op);
    case PassProgram::fused: return "fused";
    case PassProgram::nv12_level: return "nv12 level";
    case PassProgram::halve_level: return "halve level";
    case PassProgram::blur: return fmt::format("blur{}", axis);
    case PassProgram::halve: return "halve";
    case PassProgram::nv12: return "nv12";
    case PassProgram::rgba: return "rgba";
  }
  return "op";
}

std::size_t Pass::bound_inputs() const {
  return static_cast<std::size_t>(
      std::count_if(inputs.begin(), inputs.end(), [](const PassInput& in) { return in.texture.has_value(); }));
}

std::uint64_t Pass::cost() const {
  double factor = 2;
  if (program == PassProgram::op || program == PassProgram::fused || program == PassProgram::blur) {
    // A pass with nothing bound counts as having one input. Two inputs under a maximum whose first
    // parameter is 2 give 2 × (2 × 2 + 1)² = 50.
    factor = static_cast<double>(std::max<std::size_t>(bound_inputs(), 1)) * taps(op, params);
  }
  return saturating_cast<std::uint64_t>(static_cast<double>(target.width()) * target.height() * factor);
}

}  // namespace corvelin::image
