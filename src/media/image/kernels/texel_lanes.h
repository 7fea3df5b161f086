#pragma once
// A texel's four channels in one register, weighed together: the same f32 operations as on a Vec4, a channel
// at a time, so a kernel that reads texels this way draws the values the channel-by-channel form draws.

#include "media/image/kernels/vec4.h"

namespace corvelin::image {

using TexelLanes = float __attribute__((vector_size(16)));

inline TexelLanes mix(TexelLanes a, TexelLanes b, float t) {
  const float keep = 1 - t;
  return a * TexelLanes{keep, keep, keep, keep} + b * TexelLanes{t, t, t, t};
}

inline TexelLanes lanes_of(const Vec4& v) { return TexelLanes{v[0], v[1], v[2], v[3]}; }

}  // namespace corvelin::image
