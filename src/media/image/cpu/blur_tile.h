#pragma once
// The tiled Gaussian pass of the processor, what a compute program with shared memory is to a GPU: a tile
// loads every source texel it needs once (a row across, or a span's column of rows down), then makes each
// output from the loaded values. It reads input 0 at the texels the taps reach, through the input's crops,
// and weighs tap j − N (j = 0 … 2N, N = the program's taps a side) with Wj of the full weight row at
// parameter vector P0.w (see blur_params), summing in tap order: exactly what an op 14 or 15 pass with the
// same weights gives.

#include <cstdint>

#include "media/image/cpu/cpu_program.h"

namespace corvelin::image {

// Rows per tile of a pass down: the loads of the 2N rows around a tile are shared by this many outputs.
inline constexpr std::uint32_t kBlurTileRows = 64;

void blur_tile(const CpuProgram& program, const DrawState& draw, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
               std::uint32_t y1, CpuTexture& target);

}  // namespace corvelin::image
