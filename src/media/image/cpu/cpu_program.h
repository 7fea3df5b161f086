#pragma once
// A prepared program of the processor backend: the function that draws one span of a target row, chosen
// once when the program is made (what a pipeline is to a GPU), with the constants it was made for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/image/backend/backend.h"
#include "media/image/kernels/nv12_read.h"
#include "media/image/kernels/op.h"
#include "media/image/kernels/pixels.h"
#include "media/image/kernels/sampler.h"

namespace corvelin::image {

// Zero vectors after a draw's parameters, so that an op whose vectors begin near the end reads zeros past
// it rather than past the array.
inline constexpr std::size_t kParamPadding = 8;

// One draw as the row functions read it: its samplers with their texels, its parameters padded with
// zero vectors to kMaxParams + kParamPadding, and its auxiliary textures. An input read from a source's
// planes has its sampler's texels point at its entry of `planes`, so a state is never copied.
struct DrawState {
  DrawState() = default;
  DrawState(const DrawState&) = delete;
  DrawState& operator=(const DrawState&) = delete;

  std::array<Sampler, kMaxInputs> samplers;
  std::array<Nv12Planes, kMaxInputs> planes;
  std::array<Vec4, kMaxParams + kParamPadding> params{};
  TexelSource aux0;
  TexelSource aux1;
  float origin_x = 0;
  float origin_y = 0;
};

struct FusedCode;
class CpuTexture;

struct CpuProgram final : ProgramPlan {
  // Draws n ≤ kLanes texels of target row y from texel x0 into out.
  using Rows = void (*)(const CpuProgram& program, const DrawState& draw, std::uint32_t x0, std::uint32_t y, int n,
                        Pixels& out);
  // Draws the target texels [x0, x1) × [y0, y1) straight into the target.
  using Tile = void (*)(const CpuProgram& program, const DrawState& draw, std::uint32_t x0, std::uint32_t y0,
                        std::uint32_t x1, std::uint32_t y1, CpuTexture& target);

  Rows rows = nullptr;  // null: a program this backend cannot run
  // Programs that work tile by tile rather than span by span, with the tile's size (0: whole rows across,
  // and as many rows as make a task); drawn by `rows` into a two-plane target.
  Tile tile = nullptr;
  std::uint32_t tile_width = 0;
  std::uint32_t tile_height = 0;
  Op op = Op::read;
  std::uint32_t hx = 0;  // halvings of the level programs
  std::uint32_t hy = 0;
  int axis = 0;                            // Gaussian passes
  std::uint32_t taps = 0;                  // taps a side of the tiled Gaussian pass
  std::shared_ptr<const FusedCode> fused;  // a fused program's instructions
  // What drawing a texel costs, in texels of a program that only reads one input: a fused program works out
  // each of its instructions at every texel, and a task holds about the same work whatever its program.
  std::uint32_t weight = 1;
};

std::shared_ptr<const CpuProgram> library_program(ProgramKind kind, std::uint32_t op);
// The tiled Gaussian pass (blur_tile.h) along an axis with a number of taps a side.
std::shared_ptr<const CpuProgram> blur_program(std::uint32_t axis, std::uint32_t taps);

}  // namespace corvelin::image
