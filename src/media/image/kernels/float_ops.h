#pragma once
// The float helpers of the kernels, as shader languages define them, written as selects so that loops over
// spans vectorise (std::fmin and std::fmax do not, short of relaxed float rules). A clamp of NaN gives its
// lower bound.

#include "media/image/kernels/vec4.h"

namespace corvelin::image {

inline float min_of(float a, float b) { return b < a ? b : a; }
inline float max_of(float a, float b) { return b > a ? b : a; }
inline float clamp(float x, float lo, float hi) { return x > lo ? (x < hi ? x : hi) : lo; }
inline float clamp01(float x) { return clamp(x, 0.0f, 1.0f); }
inline float mix(float x, float y, float t) { return x * (1 - t) + y * t; }

inline Vec4 mix(const Vec4& a, const Vec4& b, float t) {
  return {mix(a[0], b[0], t), mix(a[1], b[1], t), mix(a[2], b[2], t), mix(a[3], b[3], t)};
}

inline float smoothstep(float e0, float e1, float x) {
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

}  // namespace corvelin::image
