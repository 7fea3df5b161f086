#include "ui/paint/fill.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/paint/blend.h"

namespace corvelin::ui {
namespace {

float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

Rgba mix(const Rgba& a, const Rgba& b, float t) {
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// std::fmod(a, p) for p > 0, which is exact, at a fraction of its cost (it is taken for every striped
// pixel): while |a| < `exact_below` (p × 2^28) the quotient's whole part q has at most 29 bits, so q × p
// and a - q × p are exact in doubles; a quotient one off through the reciprocal's rounding is mended by
// one step of p. Anything else, NaN included, goes to std::fmod.
float remainder_of(float a, float p, double inverse, float exact_below) {
  if (!(std::fabs(a) < exact_below)) return std::fmod(a, p);
  const double wide = a;
  double r = wide - std::trunc(wide * inverse) * p;
  if (a >= 0) {
    if (r < 0) {
      r += p;
    } else if (r >= p) {
      r -= p;
    }
  } else if (r > 0) {
    r -= p;
  } else if (r <= -p) {
    r += p;
  }
  // A remainder of zero takes the sign of `a`, as std::fmod's does.
  return r == 0 ? std::copysign(0.0f, a) : static_cast<float>(r);
}

}  // namespace

float gradient_dither(float x, float y) {
  const auto fract = [](double v) { return v - std::floor(v); };
  const double sx = static_cast<double>(x) * 0.6180339887;
  const double sy = static_cast<double>(y) * 0.6180339887;
  const double r1 = fract(std::sin(sx * 12.9898 + sy * 78.233) * 43758.5453);
  const double r2 = fract(std::sin(sx * 39.3460 + sy * 11.135) * 24634.6345);
  return static_cast<float>(r1 + r2 - 1);
}

FillShader::FillShader(const Background& fill, const Bounds& box, float scale) {
  switch (fill.kind) {
    case Background::Kind::solid:
      colour_ = to_rgba(fill.colour);
      invisible_ = colour_.a <= 0;
      return;

    case Background::Kind::linear_gradient: {
      from_ = to_rgba(fill.from.colour);
      to_ = to_rgba(fill.to.colour);
      if (from_ == to_) {
        colour_ = from_;
        invisible_ = colour_.a <= 0;
        return;
      }
      invisible_ = from_.a <= 0 && to_.a <= 0;
      opaque_stops_ = opaque(fill);
      kind_ = Kind::gradient;
      const float w = box.size.width;
      const float h = box.size.height;
      const double radians =
          (std::fmod(static_cast<double>(finite_or(fill.angle, 0)), 360.0) - 90.0) * std::numbers::pi / 180.0;
      // Right angles give exact axes, so vertical and horizontal gradients stay flat across.
      double x = std::cos(radians);
      double y = std::sin(radians);
      if (std::fabs(x) < 1e-9) x = 0;
      if (std::fabs(y) < 1e-9) y = 0;
      if (w > h && w > 0) {
        y *= h / w;
      } else if (h > w && h > 0) {
        x *= w / h;
      }
      const double length = std::hypot(x, y);
      const double along = std::fabs(x) > std::fabs(y) ? w : h;
      if (length <= 0 || along <= 0) {
        kind_ = Kind::uniform;
        colour_ = from_;
        invisible_ = colour_.a <= 0;
        return;
      }
      // Where the pixel lies along the gradient, 0 to 1 over the box: a linear function of x and y.
      const double nx = x / length / along;
      const double ny = y / length / along;
      const double cx = box.origin.x + w / 2.0;
      const double cy = box.origin.y + h / 2.0;
      const double position0 = 0.5 - nx * cx - ny * cy;
      const double p0 = finite_or(fill.from.percentage, 0);
      const double p1 = finite_or(fill.to.percentage, 1);
      const double span = p1 - p0;
      if (std::fabs(span) < 1e-6) {
        step_ = true;
        base_ = static_cast<float>(position0 - p0);
        dx_ = static_cast<float>(nx);
        dy_ = static_cast<float>(ny);
      } else {
        base_ = static_cast<float>((position0 - p0) / span);
        dx_ = static_cast<float>(nx / span);
        dy_ = static_cast<float>(ny / span);
      }
      return;
    }

    case Background::Kind::slash_pattern: {
      kind_ = Kind::stripes;
      colour_ = to_rgba(fill.colour);
      const float width = finite_or(fill.stripe_width, 0) * scale;
      const float gap = std::max(finite_or(fill.stripe_gap, 0), 0.0f) * scale;
      origin_ = box.origin;
      period_ = (width + gap) * std::numbers::sqrt2_v<float> / 2;
      half_stripe_ = width > 0 ? period_ * (width / (width + gap)) / 2 : 0;
      invisible_ = colour_.a <= 0 || !(width > 0) || !(period_ > 0) || !std::isfinite(period_);
      if (period_ > 0 && std::isfinite(period_)) {
        inverse_period_ = 1.0 / period_;
        exact_below_ = period_ * 268'435'456.0f;
      }
      return;
    }
  }
}

bool FillShader::opaque(const Background& fill) {
  const auto full = [](Hsla colour) { return blend::to_byte(to_rgba(colour).a) == 255; };
  switch (fill.kind) {
    case Background::Kind::solid: return full(fill.colour);
    case Background::Kind::linear_gradient: return full(fill.from.colour) && full(fill.to.colour);
    case Background::Kind::slash_pattern: return false;
  }
  return false;
}

Rgba FillShader::at(float x, float y) const {
  switch (kind_) {
    case Kind::uniform: return colour_;
    case Kind::gradient: {
      const float position = base_ + dx_ * x + dy_ * y;
      const float t = step_ ? (position < 0 ? 0.0f : 1.0f) : blend::saturate(position);
      Rgba out = mix(from_, to_, t);
      // Up to two levels each way on the colour and three on the alpha, so that a wide gradient between near
      // colours shows no bands. Opaque stops stay opaque: what covers stays covering.
      const float n = gradient_dither(x, y);
      out.r = blend::saturate(out.r + n * (2.0f / 255));
      out.g = blend::saturate(out.g + n * (2.0f / 255));
      out.b = blend::saturate(out.b + n * (2.0f / 255));
      if (!opaque_stops_) out.a = blend::saturate(out.a + n * (3.0f / 255));
      return out;
    }
    case Kind::stripes: {
      Rgba out = colour_;
      out.a *= stripe_cover(stripe_distance(x, y));
      return out;
    }
  }
  return colour_;
}

float FillShader::stripe_distance(float x, float y) const {
  // Distance across the stripes from the box's origin, folded into one period; stripes are centred on
  // the multiples of the period.
  float d = remainder_of((x - origin_.x + y - origin_.y) * kAcross, period_, inverse_period_, exact_below_);
  if (d < 0) d += period_;
  return d;
}

float FillShader::stripe_cover(float d) const {
  const float distance = std::min(d, period_ - d) - half_stripe_;
  return blend::saturate(0.5f - distance);
}

float FillShader::stripe_slack(float largest) const {
  return (16 * (1 + std::max({largest, std::fabs(origin_.x), std::fabs(origin_.y)})) + 8 * period_) * 0x1p-24f + 1e-3f;
}

void FillShader::blend_row(std::uint32_t* row, int from, int to, float y, float opacity) const {
  if (from >= to) return;
  if (flat_across()) return blend::span(row + from, to - from, blend::premultiplied(at(0, y), opacity));
  if (kind_ != Kind::stripes) {
    for (int x = from; x < to; ++x) blend::pixel(row[x], at(static_cast<float>(x) + 0.5f, y), opacity);
    return;
  }
  const float largest =
      std::max({std::fabs(static_cast<float>(from)), std::fabs(static_cast<float>(to)), std::fabs(y)});
  stripe_row(row, from, to, y, opacity, blend::premultiplied(colour_, opacity), stripe_slack(largest));
}

void FillShader::blend_rect(const PixelTarget& target, const PixelRect& area, float opacity) const {
  if (area.empty()) return;
  if (kind_ != Kind::stripes) {
    for (int y = area.y0; y < area.y1; ++y) {
      blend_row(target.row(y), area.x0, area.x1, static_cast<float>(y) + 0.5f, opacity);
    }
    return;
  }
  // The timeline's hatch is many narrow boxes of a few pixels a row: what a row's working needs is
  // worked out once for the box. The slack for the box's largest coordinates is at least each row's, so
  // runs stop no later than a row's own would: the pixels are the same.
  const float largest =
      std::max({std::fabs(static_cast<float>(area.x0)), std::fabs(static_cast<float>(area.x1)),
                std::fabs(static_cast<float>(area.y0) + 0.5f), std::fabs(static_cast<float>(area.y1) - 0.5f)});
  const float slack = stripe_slack(largest);
  const std::uint32_t whole = blend::premultiplied(colour_, opacity);
  for (int y = area.y0; y < area.y1; ++y) {
    stripe_row(target.row(y), area.x0, area.x1, static_cast<float>(y) + 0.5f, opacity, whole, slack);
  }
}

void FillShader::stripe_row(std::uint32_t* row, int from, int to, float y, float opacity, std::uint32_t whole,
                            float slack) const {
  // Most striped pixels lie wholly between the stripes (they take nothing) or wholly on one (they take
  // the stripes' own word), in runs: along a row the distance grows by kAcross a pixel, so a pixel worked
  // out wholly off or on says how many after it stay so. Rounding moves each pixel's distance by less than
  // `slack` (a few units in the last place of the largest value the working meets, doubled), so runs stop
  // twice that before where the cover could change; every other pixel is worked out as `at` works it out.
  const bool runs = std::isfinite(slack) && slack < period_;
  const float on_until = half_stripe_ - 0.5f;             // wholly on while the folded distance is at most this
  const float off_until = period_ - half_stripe_ - 0.5f;  // wholly off up to this
  // Pixels after one whose distance is `d` that are sure to stay as it is, for `room` more distance.
  const auto run = [&](float room) {
    if (!runs) return 0;
    const float steps = (room - 2 * slack) / kAcross;
    return steps >= 1 ? static_cast<int>(std::min(steps, static_cast<float>(to - from))) : 0;
  };
  for (int x = from; x < to;) {
    const float d = stripe_distance(static_cast<float>(x) + 0.5f, y);
    const float cover = stripe_cover(d);
    if (cover <= 0) {
      x += 1 + run(off_until - d);
      continue;
    }
    if (cover >= 1) {
      const int end = std::min(to, x + 1 + run(d <= period_ / 2 ? on_until - d : period_ - d + on_until));
      blend::span(row + x, end - x, whole);
      x = end;
      continue;
    }
    Rgba colour = colour_;
    colour.a *= cover;
    blend::pixel(row[x], colour, opacity);
    ++x;
  }
}

}  // namespace corvelin::ui
