#include "ui/paint/fill.h"

#include <cmath>
#include <numbers>

#include "ui/paint/blend.h"

namespace corvelin::ui {
namespace {

float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

Rgba mix(const Rgba& a, const Rgba& b, float t) {
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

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
      return;
    }
  }
}

bool FillShader::opaque(const Background& fill) {
  const auto full = [](Hsla colour) { return blend::to_byte(to_rgba(colour).a) == 255; };
  switch (fill.kind) {
    case Background::Kind::solid:
      return full(fill.colour);
    case Background::Kind::linear_gradient:
      return full(fill.from.colour) && full(fill.to.colour);
    case Background::Kind::slash_pattern:
      return false;
  }
  return false;
}

Rgba FillShader::at(float x, float y) const {
  switch (kind_) {
    case Kind::uniform:
      return colour_;
    case Kind::gradient: {
      const float position = base_ + dx_ * x + dy_ * y;
      const float t = step_ ? (position < 0 ? 0.0f : 1.0f) : blend::saturate(position);
      return mix(from_, to_, t);
    }
    case Kind::stripes: {
      // Distance across the stripes from the box's origin, folded into one period; stripes are centred
      // on the multiples of the period.
      float d = std::fmod((x - origin_.x + y - origin_.y) * (std::numbers::sqrt2_v<float> / 2), period_);
      if (d < 0) d += period_;
      const float distance = std::min(d, period_ - d) - half_stripe_;
      Rgba out = colour_;
      out.a *= blend::saturate(0.5f - distance);
      return out;
    }
  }
  return colour_;
}

}  // namespace corvelin::ui
