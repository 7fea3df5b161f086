/*
 * Looks up and replaces the single blur a cell holds, each under that cell's own mutex.
 */
#include "media/image/kept_blur.h"

namespace corvelin::image {

std::optional<Tex> kept_texture(BlurCell& cell, std::uint64_t context, std::uint64_t generation, const Rect& area) {
  const std::lock_guard lock(cell.mutex);
  const std::optional<KeptBlur>& held = cell.held;
  if (!held || held->context != context || held->generation != generation || !(held->area == area)) {
    return std::nullopt;
  }
  // Copied out while locked, since a later publish may overwrite held.
  return held->texture;
}

void publish_kept_blurs(std::vector<KeptBlurEntry> entries) {
  for (auto& [cell, made] : entries) {
    if (cell == nullptr) continue;
    const std::lock_guard lock(cell->mutex);
    std::optional<KeptBlur>& held = cell->held;
    // Generations rank only within one context: held context 7, generation 3 refuses 7, 2 but
    // yields to 8, 0.
    if (held && held->context == made.context && held->generation > made.generation) continue;
    held = std::move(made);
  }
}

}  // namespace corvelin::image
