/*
 * Answers whether a hitbox is hovered and finds those under a point.
 */
#include "ui/window/hitbox.h"

#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::ui {

bool Hitbox::is_hovered(const Window& window) const { return window.input().is_hovered(*this); }

void hit_test(std::span<const HitboxRecord> hitboxes, Point point, std::vector<std::uint32_t>& hit) {
  hit.clear();
  // Walks from the last inserted down to index 0; the test reads the index before the decrement,
  // so an empty span is never indexed.
  for (auto index = static_cast<std::uint32_t>(hitboxes.size()); index-- > 0;) {
    const HitboxRecord& hitbox = hitboxes[index];
    if (!contains(hitbox.bounds, point)) continue;
    hit.push_back(index);
    if (hitbox.occludes) return;
  }
}

}  // namespace corvelin::ui
