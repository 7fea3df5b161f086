/*
 * Evaluates keyframed parameters and edits keyframe lists. value_at orders a list by time, finds
 * the segment holding the requested time, eases the progress through it with the earlier
 * keyframe's curve, and blends the two values as angles or by kind. The editing functions return a
 * new map and leave their input untouched; shifted and scaled may leave keyframes outside the
 * clip, and pruned then cuts the lists down to what still shapes it.
 */
#include "core/params/keyframes.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/saturating.h"
#include "core/params/colour_wheels.h"

namespace corvelin {

namespace {

double lerp(double from, double to, double x) { return from + x * (to - from); }

// Pointers to the keyframes, ordered by time; equal times keep their list order.
std::vector<const Keyframe*> in_time_order(std::span<const Keyframe> keyframes) {
  // The pointers lead into the caller's list, so they hold only while that list is alive and not
  // resized.
  std::vector<const Keyframe*> order;
  order.reserve(keyframes.size());
  for (const Keyframe& k : keyframes) order.push_back(&k);
  std::stable_sort(order.begin(), order.end(), [](const Keyframe* a, const Keyframe* b) { return a->time < b->time; });
  return order;
}

double hue_between(double a, double b, double eased) {
  // fmod keeps the sign of the difference, and one correction by a full turn brings it into
  // -180..180. From 350 to 10 the difference is -340, which becomes 20, so half way is 360,
  // reduced to 0. Exactly half a turn is not corrected and keeps its direction: 0 to 180 goes up,
  // 0 to -180 goes down.
  double d = std::fmod(b - a, 360.0);
  if (d > 180.0)
    d -= 360.0;
  else if (d < -180.0)
    d += 360.0;
  return colour_wheels::reduced_degrees(a + eased * d);
}

}  // namespace

Easing easing_of(Interpolation interpolation) {
  switch (interpolation) {
    case Interpolation::linear: return Easing::linear;
    case Interpolation::easeIn: return Easing::easeIn;
    case Interpolation::easeOut: return Easing::easeOut;
    case Interpolation::easeInOut: return Easing::easeInOut;
    case Interpolation::hold: return Easing::hold;
  }
  // Reached only by a value outside the enum.
  return Easing::hold;
}

double easing_apply(Easing easing, double p) {
  // Written as a negation so that NaN, which fails every comparison, lands here and becomes 0.
  if (!(p > 0))
    p = 0;
  else if (p > 1)
    p = 1;
  switch (easing) {
    case Easing::linear: return p;
    case Easing::easeIn: return p * p * p;
    case Easing::easeOut: {
      const double q = 1 - p;
      return 1 - q * q * q;
    }
    case Easing::easeInOut: {
      // The two halves meet at 0.5: this one approaches 4 * 0.125 = 0.5, and the other starts with
      // q = 1, giving 1 - 1/2. At 0.75, q is 0.5 and the result 0.9375.
      if (p < 0.5) return 4 * p * p * p;
      const double q = 2 - 2 * p;
      return 1 - q * q * q / 2;
    }
    case Easing::hold: return 0;
  }
  return 0;
}

ParamValue interpolate(const ParamValue& from, const ParamValue& to, double x) {
  if (const double* a = from.as_number()) {
    if (const double* b = to.as_number()) return ParamValue::number(lerp(*a, *b, x));
  } else if (const Point* a = from.as_point()) {
    if (const Point* b = to.as_point()) return ParamValue::point({lerp(a->x, b->x, x), lerp(a->y, b->y, x)});
  } else if (const RGBA* a = from.as_color()) {
    if (const RGBA* b = to.as_color())
      return ParamValue::color({lerp(a->r, b->r, x), lerp(a->g, b->g, x), lerp(a->b, b->b, x), lerp(a->a, b->a, x)});
  }
  // Two values of different kinds also end up here, because a failed inner test leaves the whole
  // chain.
  return x < 1 ? from : to;
}

std::optional<ParamValue> value_at(std::span<const Keyframe> keyframes, Time t, bool hue) {
  if (keyframes.empty()) return std::nullopt;
  if (keyframes.size() == 1) return keyframes.front().value;
  const std::vector<const Keyframe*> order = in_time_order(keyframes);
  // These two checks leave only times strictly inside the list, so the loop below has a segment to
  // find.
  if (t <= order.front()->time) return order.front()->value;
  if (t >= order.back()->time) return order.back()->value;
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const Keyframe& a = *order[i];
    const Keyframe& b = *order[i + 1];
    // The end is exclusive, so two keyframes at the same time form an empty segment that never
    // matches; this also keeps the division below from having a zero divisor.
    if (!(a.time <= t && t < b.time)) continue;
    // Differences in 128 bits: two far-apart times would overflow 64.
    const double progress = static_cast<double>(static_cast<__int128>(t.flicks) - a.time.flicks) /
                            static_cast<double>(static_cast<__int128>(b.time.flicks) - a.time.flicks);
    const double eased = easing_apply(easing_of(a.interpolation), progress);
    if (hue) {
      const double* from = a.value.as_number();
      const double* to = b.value.as_number();
      if (from && to) return ParamValue::number(hue_between(*from, *to, eased));
    }
    return interpolate(a.value, b.value, eased);
  }
  // Unreachable: t lies strictly between the first and last times, so some pair holds it.
  return order.back()->value;
}

namespace animatable_parameter {

bool is_known(std::string_view path) {
  static constexpr std::string_view kFixed[] = {
      "audio.gainDB",
      "video.opacity",
      "video.crop.top",
      "video.crop.left",
      "video.crop.right",
      "video.crop.bottom",
      "video.transform.scale",
      "video.transform.position",
      "video.transform.rotation",
  };
  // A quick way out: the shortest accepted path, "audio.gainDB", has 12 characters. The 14 below
  // is the length of either effects prefix.
  if (path.size() < 12) return false;
  for (std::string_view p : kFixed)
    if (path == p) return true;
  return path.size() >= 14 && (path.starts_with("video.effects.") || path.starts_with("audio.effects."));
}

}  // namespace animatable_parameter

namespace keyframe_editing {

KeyframeMap pruned(const KeyframeMap& keyframes, Time duration) {
  KeyframeMap out;
  for (const auto& [path, list] : keyframes) {
    const std::vector<const Keyframe*> order = in_time_order(list);
    const Keyframe* before = nullptr;
    const Keyframe* after = nullptr;
    std::vector<Keyframe> kept;
    // The list is in time order, so overwriting leaves the latest keyframe before 0, while the
    // first one found past the end is kept.
    for (const Keyframe* k : order) {
      if (k->time < Time{0}) before = k;  // the latest so far
      if (k->time > duration && !after) after = k;
    }
    if (before) kept.push_back(*before);
    for (const Keyframe* k : order)
      if (k->time >= Time{0} && k->time <= duration) kept.push_back(*k);
    // Only a negative duration could make one keyframe both; keep it once.
    if (after && after != before) kept.push_back(*after);
    // The source map is walked in key order, so each path belongs at the end and the hint is
    // right.
    if (!kept.empty()) out.emplace_hint(out.end(), path, std::move(kept));
  }
  return out;
}

KeyframeMap scaled(const KeyframeMap& keyframes, double factor) {
  KeyframeMap out = keyframes;
  for (auto& [path, list] : out) {
    for (Keyframe& k : list) {
      // Rounds to whole samples first, then converts back to flicks: 1 s times 1/3 is 16,000
      // samples, or 235,200,000 flicks. The multiplication saturates, so a huge factor stops at
      // the limits instead of wrapping.
      const std::int64_t samples = round_half_away<std::int64_t>(factor * k.time.seconds() * 48'000.0);
      k.time = Time{saturating_mul(samples, Time::per_sample_48k)};
    }
  }
  return out;
}

KeyframeMap shifted(const KeyframeMap& keyframes, Time delta) {
  KeyframeMap out = keyframes;
  for (auto& [path, list] : out)
    for (Keyframe& k : list) k.time += delta;
  return out;
}

}  // namespace keyframe_editing

}  // namespace corvelin
