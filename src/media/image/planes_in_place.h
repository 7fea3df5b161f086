#pragma once
// Two-plane sources read in place. A source is converted from its planes into a full-size half-float
// texture by a pass of its own, which writes 16 bytes a texel for its readers to read back. Where every pass
// that reads the texture is a fused pass reading it on its grid (no steps, one unit per texel, whole origins:
// whole runs of texels, never a weighed one), those passes read the planes themselves instead, converted and
// rounded as the texture would hold them, and the conversion pass and its texture go. The source's textures
// then forget the texture as their base, so no later frame reads a texture that was never drawn.

#include <span>
#include <vector>

#include "media/image/leaf_textures.h"
#include "media/image/pass.h"

namespace corvelin::image {

void read_planes_in_place(std::vector<Pass>& passes, std::span<const LeafEntry> leaves);

}  // namespace corvelin::image
