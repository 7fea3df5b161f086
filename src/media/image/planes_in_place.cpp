/*
 * Drops the passes that convert two-plane sources by pointing their readers at the planes. For
 * each conversion it first checks all later passes and changes their inputs only if every read
 * qualifies, so a picture is replaced for all its readers or for none. Dropped passes are only
 * marked in the loop and removed in one sweep at the end, which keeps the others in order.
 */
#include "media/image/planes_in_place.h"

#include <algorithm>
#include <memory>

namespace corvelin::image {
namespace {

// Placement is not compared: one texture placed at two origins still matches.
bool same_texture(const std::optional<Tex>& a, const Tex& b) { return a && a->texture() == b.texture(); }

// Whether the input reads its texture a run of whole texels at a time, as sample_row does on the grid.
bool reads_on_grid(const Pass& pass, const PassInput& in) {
  return pass.program == PassProgram::fused && in.sampler.step_count == 0 &&
         on_texel_grid(in.sampler, static_cast<float>(pass.target.origin_x), static_cast<float>(pass.target.origin_y));
}

// Whether every read of the texture after the pass that draws it reads it on its grid.
bool only_read_on_grid(std::span<const Pass> after, const Tex& texture) {
  for (const Pass& pass : after) {
    // Only the inputs are rewritten below, so a pass with the texture in an aux slot would be left
    // reading one that is not drawn.
    if (same_texture(pass.aux0, texture) || same_texture(pass.aux1, texture)) return false;
    for (const PassInput& in : pass.inputs) {
      if (same_texture(in.texture, texture) && !reads_on_grid(pass, in)) return false;
    }
  }
  return true;
}

}  // namespace

void read_planes_in_place(std::vector<Pass>& passes, std::span<const LeafEntry> leaves) {
  std::vector<bool> gone(passes.size(), false);
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const Pass& conversion = passes[i];
    if (conversion.program != PassProgram::nv12 || !conversion.aux0 || !conversion.aux1 || conversion.params.empty())
      continue;
    const Tex& picture = conversion.target;
    const std::span<Pass> after = std::span(passes).subspan(i + 1);
    if (!only_read_on_grid(after, picture)) continue;
    for (Pass& pass : after) {
      for (PassInput& in : pass.inputs) {
        if (!same_texture(in.texture, picture)) continue;
        // The reader's own origin and units are kept, so its coordinates land on the same texels
        // as before.
        in.texture = conversion.aux0->placed(in.texture->origin_x, in.texture->origin_y, in.texture->units_x,
                                             in.texture->units_y);
        in.chroma = *conversion.aux1;
        in.conversion = conversion.params[0];
      }
    }
    for (const LeafEntry& leaf : leaves) {
      if (same_texture(leaf.second->base(), picture)) leaf.second->clear_base();
    }
    gone[i] = true;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < passes.size(); ++i) {
    if (gone[i]) continue;
    // An element already in its place is not moved onto itself, which could empty it.
    if (kept != i) passes[kept] = std::move(passes[i]);
    ++kept;
  }
  passes.resize(kept);
}

}  // namespace corvelin::image
