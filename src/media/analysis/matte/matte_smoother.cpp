#include "media/analysis/matte/matte_smoother.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "core/program_stop.h"
#include "media/image/planes/plane.h"

// This file is compiled without floating-point contraction (see the top CMakeLists.txt): the running level
// must give the same bytes with every compiler and optimisation level.

namespace corvelin {
namespace {

// Motion weights from a change: below 4 levels is noise, from 12 on the pixel moves, a linear ramp between.
constexpr std::array<std::uint8_t, 256> weight_ramp() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    int v = 0;
    if (c >= 12) {
      v = 255;
    } else if (c > 3) {
      v = ((c - 3) * 255 * 2 + 9) / 18;  // round((c − 3) × 255 / 9); no value falls on a half
    }
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(v);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kWeightRamp = weight_ramp();

inline std::uint8_t median_of_3(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The middle of seven values per pixel for a run of pixels: a 16-comparator sorting network applied to whole
// runs at a time, so that every comparator is one vector minimum and maximum.
constexpr std::size_t kRun = 64;
using Run = std::array<std::uint8_t, kRun>;

inline void order(Run& a, Run& b) {
  for (std::size_t j = 0; j < kRun; ++j) {
    const std::uint8_t low = std::min(a[j], b[j]);
    b[j] = std::max(a[j], b[j]);
    a[j] = low;
  }
}

inline const Run& median_of_7(std::array<Run, 7>& v) {
  order(v[0], v[6]), order(v[2], v[3]), order(v[4], v[5]);
  order(v[0], v[2]), order(v[1], v[4]), order(v[3], v[6]);
  order(v[0], v[1]), order(v[2], v[5]), order(v[3], v[4]);
  order(v[1], v[2]), order(v[4], v[6]);
  order(v[2], v[3]), order(v[4], v[5]);
  order(v[1], v[2]), order(v[3], v[4]), order(v[5], v[6]);
  return v[3];
}

// Held back towards the centre value by the weight: 0 takes the median, 255 the centre value.
inline std::uint8_t blend(std::uint8_t median, std::uint8_t centre, std::uint8_t weight) {
  const unsigned w = weight;
  return static_cast<std::uint8_t>(((255u - w) * median + w * centre + 127u) / 255u);
}

}  // namespace

MatteSmoother::MatteSmoother(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}

std::vector<Matte> MatteSmoother::push(Matte matte, MotionPicture motion) {
  const std::size_t pixels = std::size_t{width_} * height_;
  if (matte.size() != pixels) {
#ifndef NDEBUG
    stop_program(fmt::format("a {}x{} matte smoother was given a matte of {} bytes", width_, height_, matte.size()));
#endif
    matte.resize(pixels, 0);  // never read past a plane, even when a caller breaks the contract
  }
  const std::int64_t i = pushed_;
  if (!last_motion_) {
    motion_width_ = motion.width;
    motion_height_ = motion.height;
    changes_[i] = Plane(std::size_t{motion_width_} * motion_height_, 0);
  } else {
    changes_[i] = change(*last_motion_, motion);
  }
  last_motion_ = std::move(motion);
  recent_.push_back(std::move(matte));
  if (recent_.size() == 4) recent_.erase(recent_.begin());
  pushed_ = i + 1;

  if (i == 1) medians_[0] = recent_[0];
  if (i >= 2) medians_[i - 1] = still_median3(recent_[0], recent_[1], recent_[2], weight(i - 1, i, 1));

  std::vector<Matte> ready;
  while (emitted_ + 3 < i) ready.push_back(emit(i - 1));
  return ready;
}

std::vector<Matte> MatteSmoother::finish() {
  std::vector<Matte> ready;
  if (pushed_ == 0) return ready;
  // The last frame has no successor: its raw matte stands for its median.
  medians_[pushed_ - 1] = recent_.back();
  while (emitted_ < pushed_) ready.push_back(emit(pushed_ - 1));
  return ready;
}

// Pictures that are not of the stream's motion size cannot be compared pixel by pixel: everything counts as
// moved, in a plane of the motion size so that the weights never read past it.
MatteSmoother::Plane MatteSmoother::change(const MotionPicture& previous, const MotionPicture& current) const {
  const std::size_t n = std::size_t{motion_width_} * motion_height_;
  const auto fits = [n](const MotionPicture& p) { return p.luma.size() == n && p.cb.size() == n && p.cr.size() == n; };
  if (!fits(previous) || !fits(current)) return Plane(n, 255);
  Plane out(n);
  // Through plain pointers: a byte store may alias a vector's own fields, which keeps loops from vectorising.
  const std::uint8_t *y0 = previous.luma.data(), *b0 = previous.cb.data(), *r0 = previous.cr.data();
  const std::uint8_t *y1 = current.luma.data(), *b1 = current.cb.data(), *r1 = current.cr.data();
  std::uint8_t* o = out.data();
  for (std::size_t p = 0; p < n; ++p) {
    const int dy = std::abs(int{y1[p]} - int{y0[p]});
    const int dcb = std::abs(int{b1[p]} - int{b0[p]});
    const int dcr = std::abs(int{r1[p]} - int{r0[p]});
    o[p] = static_cast<std::uint8_t>(std::min(255, std::max(dy, 2 * std::max(dcb, dcr))));
  }
  return out;
}

// The changes into frames first … last, grown by a (2r + 1)² maximum, at matte size through the ramp: 0 still,
// 255 moving.
MatteSmoother::Plane MatteSmoother::weight(std::int64_t first, std::int64_t last, std::uint32_t radius) const {
  const std::size_t n = std::size_t{motion_width_} * motion_height_;
  Plane moved(n, 0);
  bool any = false;
  for (auto it = changes_.lower_bound(std::max<std::int64_t>(first, 1)); it != changes_.end() && it->first <= last;
       ++it) {
    const Plane& c = it->second;
    const std::uint8_t* from = c.data();
    std::uint8_t* to = moved.data();
    for (std::size_t p = 0; p < n; ++p) to[p] = std::max(to[p], from[p]);
    any = any || std::any_of(c.begin(), c.end(), [](std::uint8_t v) { return v != 0; });
  }
  Plane out(std::size_t{width_} * height_, 0);
  // A still span stays zero through the maximum, the resampling and the ramp.
  if (!any) return out;
  planes::morphology_into(moved, moved, motion_width_, motion_height_, 2 * radius + 1, true);
  planes::scale(moved, motion_width_, motion_height_, out, width_, height_);
  std::uint8_t* o = out.data();
  const std::size_t pixels = out.size();
  for (std::size_t p = 0; p < pixels; ++p) o[p] = kWeightRamp[o[p]];
  return out;
}

Matte MatteSmoother::still_median3(const Matte& before, const Matte& center, const Matte& after, const Plane& weight) {
  Matte out(center.size());
  const std::size_t n = out.size();
  const std::uint8_t *a = before.data(), *b = center.data(), *c = after.data(), *w = weight.data();
  std::uint8_t* o = out.data();
  for (std::size_t p = 0; p < n; ++p) o[p] = blend(median_of_3(a[p], b[p], c[p]), b[p], w[p]);
  return out;
}

// The median at position ⌊n / 2⌋ of the sorted values (the upper middle for an even count), held back by the
// weight. Pixels of weight 255 come out as the centre value either way, so the seven-frame loop runs them
// through the same branch-free arithmetic.
Matte MatteSmoother::still_median(const std::vector<const Matte*>& frames, std::size_t center, const Plane& weight) {
  const Matte& middle = *frames[center];
  Matte out = middle;
  const std::size_t count = frames.size();
  if (count == 7) {
    std::array<Run, 7> runs{};
    for (std::size_t base = 0; base < out.size(); base += kRun) {
      const std::size_t length = std::min(kRun, out.size() - base);
      for (std::size_t k = 0; k < 7; ++k) std::copy_n(frames[k]->data() + base, length, runs[k].begin());
      const Run& m = median_of_7(runs);
      const std::uint8_t* c = middle.data() + base;
      const std::uint8_t* w = weight.data() + base;
      std::uint8_t* o = out.data() + base;
      for (std::size_t j = 0; j < length; ++j) o[j] = blend(m[j], c[j], w[j]);
    }
    return out;
  }
  std::array<std::uint8_t, 7> values{};
  for (std::size_t p = 0; p < out.size(); ++p) {
    if (weight[p] == 255) continue;
    // An insertion sort of at most six values.
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint8_t v = (*frames[k])[p];
      std::size_t j = k;
      for (; j > 0 && values[j - 1] > v; --j) values[j] = values[j - 1];
      values[j] = v;
    }
    out[p] = blend(values[count / 2], middle[p], weight[p]);
  }
  return out;
}

Matte MatteSmoother::emit(std::int64_t last) {
  const std::int64_t e = emitted_;
  const std::int64_t lo = std::max<std::int64_t>(e - 3, 0);
  const std::int64_t hi = std::min(e + 3, last);
  std::vector<const Matte*> window;
  for (std::int64_t k = lo; k <= hi; ++k) {
    const auto it = medians_.find(k);
    if (it == medians_.end()) stop_program(fmt::format("the matte smoother has no median of frame {}", k));
    window.push_back(&it->second);
  }
  Matte s = still_median(window, static_cast<std::size_t>(e - lo), weight(lo + 1, hi, 2));

  if (e == 0) {
    level_.assign(s.begin(), s.end());
  } else {
    const Plane v = weight(e - 2, e, 2);
    constexpr float kInverse255 = 1.0f / 255.0f;
    constexpr float kRateFloor = 0.2f;
    const std::size_t pixels = s.size();
    std::uint8_t* out = s.data();
    float* level = level_.data();
    const std::uint8_t* moving = v.data();
    for (std::size_t p = 0; p < pixels; ++p) {
      const float t = static_cast<float>(out[p]);
      float l = level[p];
      const float q = std::fabs(t - l) / 64.0f;
      const float k = std::min(q * q, 1.0f);
      float a = std::max(k, static_cast<float>(moving[p]) * kInverse255);
      if (a <= kRateFloor) a = kRateFloor;
      l = l + (t - l) * a;
      level[p] = l;
      const float rounded = std::min(l + 0.5f, 255.0f);
      out[p] = rounded < 0.0f ? 0 : static_cast<std::uint8_t>(rounded);
    }
  }

  const std::int64_t n = e + 1;
  emitted_ = n;
  medians_.erase(medians_.begin(), medians_.lower_bound(n - 3));
  changes_.erase(changes_.begin(), changes_.upper_bound(n - 3));
  return s;
}

}  // namespace corvelin
