#pragma once
// Soft shadows: how much of each pixel a rounded rectangle covers once blurred by a Gaussian whose σ is
// the blur radius. Across, the blur of each row of the shape is exact (a difference of two error
// functions, with the corners' curve); down, it is integrated with four samples over ±3σ. Masks keep
// that coverage as one byte a pixel and are cached by size, radii and blur in a bounded cache that
// forgets the least recently used, so a frame drawing the shadows of the frame before makes none.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ui/style/geometry.h"

namespace corvelin::ui {

// A blurred rounded rectangle in device pixels.
struct BlurredRect {
  int width = 0;
  int height = 0;
  Corners<float> radii;  // at most half the shorter side
  float sigma = 0;       // positive

  friend bool operator==(const BlurredRect&, const BlurredRect&) = default;
};

// Coverage at (x, y), measured from the rectangle's top-left corner.
float blurred_coverage(const BlurredRect& rect, float x, float y);

struct ShadowMask {
  int margin = 0;  // how far the mask reaches beyond the rectangle on every side: 3σ, rounded up
  int width = 0;   // the rectangle's width and two margins
  int height = 0;
  std::vector<std::uint8_t> coverage;  // row after row, 255 for full
  // The columns x0 up to x1 and rows y0 up to y1 outside which the coverage rounds to nothing.
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;

  std::size_t bytes() const { return coverage.size(); }
  const std::uint8_t* row(int y) const { return coverage.data() + static_cast<std::size_t>(y) * width; }
};

// The margin a mask gets for σ.
int shadow_margin(float sigma);
ShadowMask make_shadow_mask(const BlurredRect& rect);

class ShadowMaskCache {
 public:
  static constexpr std::size_t kDefaultBudget = std::size_t{32} << 20;

  explicit ShadowMaskCache(std::size_t byte_budget = kDefaultBudget) : budget_(byte_budget) {}

  // The process's cache, which painters use unless given another.
  static ShadowMaskCache& shared();

  // Masks bigger than this share of the budget are not worth keeping: the painter works their
  // coverage out for the visible pixels alone.
  bool worth_caching(const BlurredRect& rect) const;

  // The rectangle's mask, made now when it is not kept.
  std::shared_ptr<const ShadowMask> get(const BlurredRect& rect);

  // How many masks this cache has made.
  std::size_t made() const;
  std::size_t size() const;
  void clear();

 private:
  struct Hash {
    std::size_t operator()(const BlurredRect& rect) const;
  };
  using Order = std::list<BlurredRect>;
  struct Entry {
    std::shared_ptr<const ShadowMask> mask;
    Order::iterator place;
  };

  mutable std::mutex lock_;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::size_t made_ = 0;
  Order order_;  // most recently used first
  std::unordered_map<BlurredRect, Entry, Hash> entries_;
};

}  // namespace corvelin::ui
