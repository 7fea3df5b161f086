/*
 * Blurs one tile of a target along x or y with a row of 2N + 1 weights. The weights are first
 * gathered from the draw's parameters, then the source texels that the tile's taps reach are
 * loaded into a buffer, and each output is summed from that buffer. Both directions load through
 * the same routine, which reads texels directly when it can and samples otherwise. The buffers
 * belong to the thread and are reused from tile to tile.
 */
#include "media/image/cpu/blur_tile.h"

#include <algorithm>
#include <vector>

#include "core/numeric/saturating.h"
#include "media/image/cpu/texture.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {
namespace {

// The full weight row W0 … W2N, zeros where the parameters end.
std::vector<float> weight_row(const DrawState& draw, std::uint32_t taps) {
  // The weights lie four to a parameter vector, starting at the vector whose index is in P0.w.
  // With 2 taps a side and index 3, W0 to W3 come from vector 3 and W4 from the first component of
  // vector 4. Index 0 means there is no row, and all weights stay zero.
  std::vector<float> w(2 * std::size_t{taps} + 1, 0.0f);
  const std::size_t full = saturating_cast<std::uint32_t>(draw.params[0][3]);
  if (full == 0) return w;
  for (std::size_t j = 0; j < w.size(); ++j) {
    const std::size_t vector = full + j / 4;
    if (vector >= kMaxParams) break;
    w[j] = draw.params[vector][j % 4];
  }
  return w;
}

// True also when there are no steps. A crop with a map other than the identity is refused, since
// load_run tests crops at unmapped positions.
bool crops_only(const SamplerDesc& d) {
  for (int k = 0; k < d.step_count; ++k) {
    const SamplerStep& s = d.steps[static_cast<std::size_t>(k)];
    if (s.kind != StepKind::crop || !s.identity_map()) return false;
  }
  return true;
}

// Input 0 at n target-relative texels from (px, py) along x: read texel by texel when it lies on the
// grid, through its crops' coverage, else sampled at the texel centres like any pass.
CORVELIN_VECTOR_CLONES
void load_run(const Sampler& s, const DrawState& draw, std::int64_t px, std::int64_t py, int n, Pixels& out) {
  const SamplerDesc& d = s.desc;
  const float ox = draw.origin_x;
  const float oy = draw.origin_y;
  if (!on_texel_grid(d, ox, oy) || !crops_only(d)) {
    Points p;
    for (int i = 0; i < n; ++i) {
      p.x[i] = ox + (static_cast<float>(px + i) + 0.5f);
      p.y[i] = oy + (static_cast<float>(py) + 0.5f);
    }
    return sample(s, p, n, out);
  }
  // The integer cast is right only because the grid test above has passed. px and py may be
  // negative, as the taps of the first texels reach past the target's edge.
  const auto cx = static_cast<std::int64_t>(ox - d.placement.origin_x) + px;
  const auto cy = static_cast<std::int64_t>(oy - d.placement.origin_y) + py;
  texel_row(s.texels, cx, cy, n, d.clear_edge, out);
  if (d.step_count == 0) return;
  alignas(64) float cov[kLanes];
  const float y = oy + (static_cast<float>(py) + 0.5f);
  for (int i = 0; i < n; ++i) {
    const float x = ox + (static_cast<float>(px + i) + 0.5f);
    cov[i] = 1;
    for (int k = 0; k < d.step_count; ++k) {
      const SamplerStep& c = d.steps[static_cast<std::size_t>(k)];
      cov[i] *= coverage(x, y, c.x, c.y, c.width, c.height);
    }
  }
  // Texels with no coverage are set to zero rather than multiplied, because infinity times zero
  // would give NaN and the blur would spread it.
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < n; ++i) out.c[ch][i] = cov[i] > 0 ? out.c[ch][i] * cov[i] : 0.0f;
  }
}

// Along x: each target row loads its source row once, with N texels either side.
CORVELIN_VECTOR_CLONES
void across(const DrawState& draw, const std::vector<float>& w, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
            std::uint32_t y1, CpuTexture& target) {
  const std::int64_t taps = static_cast<std::int64_t>(w.size() / 2);
  // The tile's width plus N texels on either side: 64 columns with N = 14 need 64 + 28 = 92.
  const std::size_t length = (x1 - x0) + w.size() - 1;
  // Kept by each thread so that its memory is reused. Old values do no harm, as every element is
  // written again for each row before it is read.
  thread_local std::vector<float> row;
  row.resize(4 * length);
  Pixels run;
  Pixels acc;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::size_t e = 0; e < length; e += kLanes) {
      const int n = static_cast<int>(std::min<std::size_t>(kLanes, length - e));
      load_run(draw.samplers[0], draw, std::int64_t{x0} - taps + static_cast<std::int64_t>(e), y, n, run);
      // The four channels lie one after another, each `length` floats long, so the sums below can
      // run over neighbouring floats.
      for (int ch = 0; ch < 4; ++ch) std::copy_n(run.c[ch], n, row.data() + ch * length + e);
    }
    for (std::uint32_t x = x0; x < x1; x += kLanes) {
      const int n = static_cast<int>(std::min<std::uint32_t>(kLanes, x1 - x));
      clear(acc, n);
      for (std::size_t j = 0; j < w.size(); ++j) {
        const float weight = w[j];
        for (int ch = 0; ch < 4; ++ch) {
          // Element 0 is texel x0 − N, so this starts at texel x − N + j. With N = 2 and x = x0, j
          // = 0 reads x0 − 2 and j = 2 reads x0 itself.
          const float* from = row.data() + ch * length + (x - x0) + j;
          for (int i = 0; i < n; ++i) acc.c[ch][i] += from[i] * weight;
        }
      }
      target.store(x, y, n, acc);
    }
  }
}

// Along y, over at most one span of columns: the tile's rows and N rows above and below are loaded once.
CORVELIN_VECTOR_CLONES
void down(const DrawState& draw, const std::vector<float>& w, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
          std::uint32_t y1, CpuTexture& target) {
  const std::int64_t taps = static_cast<std::int64_t>(w.size() / 2);
  // For 64 rows and N = 14 this is 92 loads a span, where loading for each output row apart would
  // take 64 × 29.
  const std::size_t rows = (y1 - y0) + w.size() - 1;
  thread_local std::vector<Pixels> loaded;
  loaded.resize(rows);
  Pixels acc;
  // A wider tile would still come out right, but each further span loads its rows anew into the
  // same buffer.
  for (std::uint32_t x = x0; x < x1; x += kLanes) {
    const int n = static_cast<int>(std::min<std::uint32_t>(kLanes, x1 - x));
    for (std::size_t r = 0; r < rows; ++r) {
      load_run(draw.samplers[0], draw, x, std::int64_t{y0} - taps + static_cast<std::int64_t>(r), n, loaded[r]);
    }
    for (std::uint32_t y = y0; y < y1; ++y) {
      clear(acc, n);
      for (std::size_t j = 0; j < w.size(); ++j) {
        const float weight = w[j];
        const Pixels& from = loaded[y - y0 + j];
        for (int ch = 0; ch < 4; ++ch) {
          for (int i = 0; i < n; ++i) acc.c[ch][i] += from.c[ch][i] * weight;
        }
      }
      target.store(x, y, n, acc);
    }
  }
}

}  // namespace

// The tile covers x0 to x1 and y0 to y1, ends not included. Axis 0 goes across; any other value
// goes down.
void blur_tile(const CpuProgram& program, const DrawState& draw, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
               std::uint32_t y1, CpuTexture& target) {
  const std::vector<float> w = weight_row(draw, program.taps);
  if (program.axis == 0) return across(draw, w, x0, y0, x1, y1, target);
  down(draw, w, x0, y0, x1, y1, target);
}

}  // namespace corvelin::image
