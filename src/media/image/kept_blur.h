#pragma once
// A Gaussian blur whose result later frames reuse. The blur of a still shape (a pane's drop shadow) comes
// out the same in every frame, yet it is the costliest pass such a frame has; an image made with
// Image::applying_kept_gaussian_blur carries a cell where a frame that drew the blur leaves the texture,
// and a later frame that draws the same image over the same area reads that texture instead of blurring
// again. The texture is published only once its frame has run, and one made by another context or under
// an older generation (a failed frame since) is never read.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "media/image/geometry.h"
#include "media/image/texture_pool.h"

namespace corvelin::image {

struct KeptBlur {
  std::uint64_t context = 0;     // Context::number of the frame that drew it
  std::uint64_t generation = 0;  // the context's generation when that frame was compiled
  Rect area;                     // the integral rectangle the blur was drawn over
  Tex texture;                   // placed as the frame compiler placed it
};

struct BlurCell {
  std::mutex mutex;
  std::optional<KeptBlur> held;  // guarded by mutex
};

using KeptBlurEntry = std::pair<std::shared_ptr<BlurCell>, KeptBlur>;

// The texture the cell holds for this context, generation and area, if any.
std::optional<Tex> kept_texture(BlurCell& cell, std::uint64_t context, std::uint64_t generation, const Rect& area);

// Puts each entry's blur into its cell, unless the cell holds one of the same context made under a newer
// generation.
void publish_kept_blurs(std::vector<KeptBlurEntry> entries);

}  // namespace corvelin::image
