#pragma once
// Hitboxes: the regions that take the pointer in one frame. Elements with listeners, a cursor or state
// styles insert theirs, and canvases may insert their own, while the frame prepaints. A hitbox is
// hovered when the pointer is inside it and no occluding hitbox above it (inserted later) is also
// under the pointer. Regions include their left and top edges, not their right and bottom ones.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ui/element_tree/interaction_key.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

class Window;

inline bool contains(const Bounds& bounds, Point point) {
  return point.x >= bounds.origin.x && point.x < bounds.right() && point.y >= bounds.origin.y &&
         point.y < bounds.bottom();
}

class Hitbox {
 public:
  Hitbox() = default;
  Hitbox(std::uint64_t frame, std::uint32_t index, Bounds bounds) : frame_(frame), index_(index), bounds_(bounds) {}

  // The region, cut to the clips of the element's ancestors.
  const Bounds& bounds() const { return bounds_; }
  // Under the pointer and not occluded, in the frame this hitbox belongs to: while it is drawn (from
  // the end of its prepaint) and while input is dispatched over it. A hitbox of an older frame, or one
  // made outside a frame's prepaint, is never hovered.
  bool is_hovered(const Window& window) const;

  std::uint64_t frame() const { return frame_; }
  std::uint32_t index() const { return index_; }

 private:
  std::uint64_t frame_ = 0;  // 0: of no frame
  std::uint32_t index_ = 0;
  Bounds bounds_;
};

// What a frame keeps of a hitbox.
struct HitboxRecord {
  Bounds bounds;
  bool occludes = false;
  // For an element's own hitbox.
  std::optional<InteractionKey> key;
  // Its element looks different while hovered (a hover style, or a group others look at).
  bool hover_styled = false;
};

// The hitboxes under the point, topmost first, stopping at the first that occludes.
void hit_test(std::span<const HitboxRecord> hitboxes, Point point, std::vector<std::uint32_t>& hit);

}  // namespace corvelin::ui
