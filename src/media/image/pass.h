#pragma once
// One pass of a compiled frame: a program drawn into one target texture, reading up to eight inputs through
// sampler descriptions, up to 96 parameter vectors and two auxiliary textures. The frame compiler appends
// passes in the order they must run; a backend sees them only as draws.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/image/backend/backend.h"
#include "media/image/texture_pool.h"

namespace corvelin::image {

// The programs a pass runs, by their numbers.
enum class PassProgram : std::uint8_t {
  op = 0,           // one op of the op table
  fused = 1,        // a fused program (fused_program.h)
  nv12_level = 2,   // a two-plane source converted and halved in one go
  halve_level = 3,  // a texture halved several times in one go
  blur = 4,         // a Gaussian pass on a texture's grid
  halve = 5,        // one halving step
  nv12 = 6,         // a two-plane source converted to RGBA
  rgba = 7,         // an uploaded picture turned y-up
};

// The op value every op-table pass carries in place of an op for a fused program.
inline constexpr std::uint32_t kFusedOpValue = 1000;

struct PassInput {
  SamplerDesc sampler;
  std::optional<Tex> texture;  // bound when the sampler reads a texture
  // A two-plane source read in place (DrawInput::chroma): the texture is its luma plane, placed as the
  // picture is.
  std::optional<Tex> chroma{};
  Vec4 conversion{};
};

struct Pass {
  PassProgram program = PassProgram::op;
  // The op of op and blur passes, kFusedOpValue for fused ones, 0 for the others.
  std::uint32_t op = 0;
  std::uint32_t axis = 0;                    // blur passes: 0 along x, 1 along y
  std::shared_ptr<const std::string> fused;  // fused passes: the printed program
  Tex target;
  TextureFormat format = TextureFormat::rgba16f;
  std::vector<Vec4> params;                    // at most kMaxParams
  std::array<PassInput, kMaxInputs> inputs{};  // t0 … t7
  std::optional<Tex> aux0;
  std::optional<Tex> aux1;

  // "op9", "fused", "nv12 level", "halve level", "blur0", "halve", "nv12", "rgba".
  std::string label() const;
  // The estimated texel reads: the target's texels times what each one reads.
  std::uint64_t cost() const;
  std::size_t bound_inputs() const;
};

}  // namespace corvelin::image
