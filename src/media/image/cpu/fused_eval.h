#pragma once
// Fused programs on the processor. A printed program (fused_program.h) is read once into a list of steps
// over a few scratch spans, each value given a span that is free again after the value's last reader;
// a draw then runs the steps span by span, node by node, with the same kernel functions a single-op pass
// calls, so fused and unfused drawing compute the same values (fused ones skip the half-float rounding of
// intermediate textures).

#include <memory>
#include <string_view>

#include "media/image/cpu/cpu_program.h"

namespace corvelin::image {

// A program that draws the printed one; one without a row function when the text is not a fused program.
std::shared_ptr<const CpuProgram> fused_program(std::string_view text);

}  // namespace corvelin::image
