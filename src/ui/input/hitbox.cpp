/*
 * Collects the hitboxes under a point from the last record to the first, ending with the first
 * that occludes, which is itself included.
 */
#include "ui/input/hitbox.h"

#include "ui/input/window_input.h"
#include "ui/window/window.h"

namespace corvelin::ui {

bool Hitbox::is_hovered(const Window& window) const { return window.input().is_hovered(*this); }

void hit_test(std::span<const HitboxRecord> hitboxes, Point point, std::vector<std::uint32_t>& hit) {
  hit.clear();
  // The test decrements after comparing, so three records give 2, 1, 0 and an empty span gives
  // none, without the unsigned index wrapping inside the loop.
  for (auto index = static_cast<std::uint32_t>(hitboxes.size()); index-- > 0;) {
    const HitboxRecord& hitbox = hitboxes[index];
    if (!contains(hitbox.bounds, point)) continue;
    hit.push_back(index);
    if (hitbox.occludes) return;
  }
}

}  // namespace corvelin::ui
