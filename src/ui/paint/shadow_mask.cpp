/*
 * Builds blurred rounded-rectangle masks for shadows on the CPU and keeps recently used ones for
 * sharing. A mask is the shape's box widened by a margin on each side, with a byte of coverage per
 * pixel. The blur is exact-form across a row and sampled down the rows, so each pixel costs four
 * row evaluations. The cache pairs a map with a recency list under one lock, and the two must
 * change together along with the byte total.
 */
#include "ui/paint/shadow_mask.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "ui/paint/blend.h"

namespace corvelin::ui {
namespace {

// The error function to within about 5 × 10⁻⁴, cheap enough for every pixel.
float erf_approx(float x) {
  // Works on the magnitude and puts the sign back at the end, as the error function is odd. The
  // two squarings below raise the polynomial to its fourth power.
  const float a = std::fabs(x);
  float p = 1 + (0.278393f + (0.230389f + (0.000972f + 0.078108f * a) * a) * a) * a;
  p *= p;
  p *= p;
  const float r = 1 - 1 / p;
  return x < 0 ? -r : r;
}

float gaussian(float x, float sigma) {
  return std::exp(-(x * x) / (2 * sigma * sigma)) / (std::sqrt(2 * std::numbers::pi_v<float>) * sigma);
}

// The blur across of the shape's row at height y (from its centre), at x from its centre: the row is
// narrower where it crosses a corner's curve.
float blur_along_x(float x, float y, float sigma, float corner, float half_x, float half_y) {
  // Zero beside the straight part of the side, negative within a corner's height. With half_y 10,
  // corner 4 and y 8 it is -2, so the row's half width is half_x - 4 + √12, about half_x - 0.54.
  const float delta = std::min(half_y - corner - std::fabs(y), 0.0f);
  const float curved = half_x - corner + std::sqrt(std::max(0.0f, corner * corner - delta * delta));
  const float k = std::numbers::sqrt2_v<float> / 2 / sigma;
  return 0.5f * (erf_approx((x + curved) * k) - erf_approx((x - curved) * k));
}

// Gives the size without building the mask, so it must follow the dimensions make_shadow_mask
// uses. Widening before the multiplication keeps large products out of int.
std::size_t mask_bytes(const BlurredRect& rect) {
  const auto margin = static_cast<std::size_t>(shadow_margin(rect.sigma));
  return (static_cast<std::size_t>(rect.width) + 2 * margin) * (static_cast<std::size_t>(rect.height) + 2 * margin);
}

}  // namespace

// Takes x and y from the box's top left corner. Sigma must be above zero, since it is a divisor
// here and in the helpers.
float blurred_coverage(const BlurredRect& rect, float x, float y) {
  const float half_x = static_cast<float>(rect.width) / 2;
  const float half_y = static_cast<float>(rect.height) / 2;
  const float vx = x - half_x;
  const float vy = y - half_y;
  const Corners<float>& r = rect.radii;
  // The quadrant holding the pixel picks one radius, which then serves for every row sampled for
  // that pixel.
  const float corner = vy < 0 ? (vx < 0 ? r.top_left : r.top_right) : (vx < 0 ? r.bottom_left : r.bottom_right);
  const float sigma = rect.sigma;
  // Only the part of the shape within 3σ of this row contributes.
  const float low = vy - half_y;
  const float high = vy + half_y;
  // Offsets are relative to the pixel's row. With sigma 2, height 20 and y 0, the range -6 to 6 is
  // cut to -6 to 0, and the samples fall at -5.25, -3.75, -2.25 and -0.75. A pixel beyond 3σ above
  // or below gets an empty range, so a zero step and no coverage.
  const float start = std::clamp(-3 * sigma, low, high);
  const float end = std::clamp(3 * sigma, low, high);
  const float step = (end - start) / 4;
  float y_sample = start + step / 2;
  float coverage = 0;
  for (int i = 0; i < 4; ++i) {
    coverage += blur_along_x(vx, vy - y_sample, sigma, corner, half_x, half_y) * gaussian(y_sample, sigma) * step;
    y_sample += step;
  }
  return coverage;
}

// Rounds up so that the whole 3σ reach fits: sigma 2.5 gives 8 pixels.
int shadow_margin(float sigma) { return static_cast<int>(std::ceil(3 * sigma)); }

ShadowMask make_shadow_mask(const BlurredRect& rect) {
  ShadowMask mask;
  mask.margin = shadow_margin(rect.sigma);
  mask.width = rect.width + 2 * mask.margin;
  mask.height = rect.height + 2 * mask.margin;
  mask.coverage.resize(static_cast<std::size_t>(mask.width) * mask.height);
  const auto at = [&](int x, int y) {
    // Moves from mask to shape coordinates and samples at the pixel's centre.
    const float cx = static_cast<float>(x - mask.margin) + 0.5f;
    const float cy = static_cast<float>(y - mask.margin) + 0.5f;
    return static_cast<std::uint8_t>(blend::to_byte(blurred_coverage(rect, cx, cy)));
  };
  const Corners<float>& r = rect.radii;
  // Mirroring holds only when all four radii agree, as coverage depends on the quadrant's own
  // radius.
  const bool symmetric = r.top_left == r.top_right && r.top_left == r.bottom_right && r.top_left == r.bottom_left;
  if (!symmetric) {
    for (int y = 0; y < mask.height; ++y) {
      std::uint8_t* row = mask.coverage.data() + static_cast<std::size_t>(y) * mask.width;
      for (int x = 0; x < mask.width; ++x) row[x] = at(x, y);
    }
  } else {
    // One quarter is worked out and mirrored into the others.
    const int half_width = (mask.width + 1) / 2;
    // Rounding up includes the middle row or column of an odd size, which mirrors onto itself: of
    // 5 columns, 0 to 2 are worked out.
    const int half_height = (mask.height + 1) / 2;
    for (int y = 0; y < half_height; ++y) {
      std::uint8_t* row = mask.coverage.data() + static_cast<std::size_t>(y) * mask.width;
      std::uint8_t* mirrored = mask.coverage.data() + static_cast<std::size_t>(mask.height - 1 - y) * mask.width;
      for (int x = 0; x < half_width; ++x) {
        const std::uint8_t value = at(x, y);
        row[x] = row[mask.width - 1 - x] = value;
        mirrored[x] = mirrored[mask.width - 1 - x] = value;
      }
    }
  }
  // The far ends of the blur's tail round to nothing: drawing can skip them.
  mask.x0 = mask.width;
  // Starting at the far edges lets the minimum find the first covered pixel. The upper bounds are
  // exclusive.
  mask.y0 = mask.height;
  for (int y = 0; y < mask.height; ++y) {
    const std::uint8_t* row = mask.row(y);
    for (int x = 0; x < mask.width; ++x) {
      if (row[x] == 0) continue;
      mask.x0 = std::min(mask.x0, x);
      mask.x1 = std::max(mask.x1, x + 1);
      mask.y0 = std::min(mask.y0, y);
      mask.y1 = y + 1;
    }
  }
  return mask;
}

ShadowMaskCache& ShadowMaskCache::shared() {
  static ShadowMaskCache cache;
  return cache;
}

// Limits one mask to a quarter of the budget. get does not apply this test itself, so it is for
// callers to ask first.
bool ShadowMaskCache::worth_caching(const BlurredRect& rect) const { return mask_bytes(rect) <= budget_ / 4; }

std::shared_ptr<const ShadowMask> ShadowMaskCache::get(const BlurredRect& rect) {
  // Held while the mask is built too, so threads wanting the same shape at once build it only
  // once.
  std::lock_guard hold(lock_);
  if (auto found = entries_.find(rect); found != entries_.end()) {
    // Splicing moves the node to the front without invalidating the iterator kept in the entry.
    order_.splice(order_.begin(), order_, found->second.place);
    return found->second.mask;
  }
  auto mask = std::make_shared<const ShadowMask>(make_shadow_mask(rect));
  ++made_;
  // A mask over the whole budget goes to the caller uncached, rather than pushing out everything
  // else.
  if (mask->bytes() > budget_) return mask;
  order_.push_front(rect);
  entries_.emplace(rect, Entry{mask, order_.begin()});
  bytes_ += mask->bytes();
  // Drops the least recently used masks, never the one just added. Callers still holding a dropped
  // mask keep it alive through their shared pointer.
  while (bytes_ > budget_ && order_.size() > 1) {
    // Looked up before the pop, because the key lives in the list node.
    const auto oldest = entries_.find(order_.back());
    bytes_ -= oldest->second.mask->bytes();
    entries_.erase(oldest);
    order_.pop_back();
  }
  return mask;
}

std::size_t ShadowMaskCache::made() const {
  std::lock_guard hold(lock_);
  return made_;
}

std::size_t ShadowMaskCache::size() const {
  std::lock_guard hold(lock_);
  return entries_.size();
}

void ShadowMaskCache::clear() {
  std::lock_guard hold(lock_);
  entries_.clear();
  order_.clear();
  // The count of masks made is left alone, so it runs on across clears.
  bytes_ = 0;
}

std::size_t ShadowMaskCache::Hash::operator()(const BlurredRect& rect) const {
  std::size_t h = 0;
  const auto mix = [&h](std::uint32_t v) { h = (h ^ v) * 0x100000001b3ull; };
  mix(static_cast<std::uint32_t>(rect.width));
  mix(static_cast<std::uint32_t>(rect.height));
  for (const float f :
       {rect.radii.top_left, rect.radii.top_right, rect.radii.bottom_right, rect.radii.bottom_left, rect.sigma}) {
    // Hashes the float's bits, since converting to an integer would merge values such as 1.2 and
    // 1.4.
    mix(std::bit_cast<std::uint32_t>(f));
  }
  return h;
}

}  // namespace corvelin::ui
