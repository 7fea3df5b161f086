#pragma once
// Reading textures. A TexelSource is a read-only view of one texture's texels, rows bottom first (row 0 is
// the picture's lowest row), tightly packed. Texels are read by exact loads: a texel index outside the
// texture reads transparent black with a clear edge and the nearest edge texel otherwise, so no read ever
// leaves the texture, whatever the point. Bilinear reads weigh their texels with fractions taken to the
// nearest 1/256 and skip the texels whose weight is zero.

#include <array>
#include <atomic>
#include <cstdint>

#include "media/image/kernels/pixels.h"

namespace corvelin::image {

enum class TexelStorage : std::uint8_t {
  f32,    // four floats a texel
  f16,    // four half-precision patterns a texel
  rgba8,  // four bytes a texel, read as byte / 255
  bgra8,  // the same with red and blue swapped in memory
  r8,     // one byte a texel: (r, 0, 0, 1)
  rg8,    // two bytes a texel: (r, g, 0, 1)
  // A two-plane 4:2:0 picture read as the half-float texture its conversion draws: `data` points to its
  // Nv12Planes (nv12_read.h), and each texel is nv12_at of its place with every channel through half_store.
  planes420,
  // A ycbcr16 texture's layout (Ycbcr16Header in nv12_read.h): each texel converted where it is read.
  ycbcr16,
};

struct TexelSource {
  const void* data = nullptr;  // null reads as an empty texture
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TexelStorage storage = TexelStorage::f32;
  // Checked reads (a debugging switch): every load verifies its index and raises this flag instead of
  // loading when the index is outside the texture.
  std::atomic<bool>* fault = nullptr;
  // Nonzero when the texels stay as they are for as long as any view carrying this number is read (a
  // backend gives each draw a number of its own): reads may then keep the texture rows they weighed across
  // and use them again for later rows of the draw. 0 keeps nothing.
  std::uint64_t stamp = 0;

  bool empty() const { return data == nullptr || width == 0 || height == 0; }
};

// Where a texture lies in the engine's space: the lower-left corner and the units per texel.
struct Placement {
  float origin_x = 0;
  float origin_y = 0;
  float units_x = 1;
  float units_y = 1;

  friend bool operator==(const Placement&, const Placement&) = default;
};

// One texel by index with the edge rule.
Vec4 texel(const TexelSource& t, std::int64_t x, std::int64_t y, bool clear_edge);

// Texels x0 … x0 + n − 1 of row y into out, with the edge rule.
void texel_row(const TexelSource& t, std::int64_t x0, std::int64_t y, int n, bool clear_edge, Pixels& out);

// The texture read bilinearly at each point (tex_read). Points that share one y, as a row of a target
// gives them, are read a texture row at a time, to the same bits.
void tex_read(const TexelSource& t, const Placement& at, const float* x, const float* y, int n, bool clear_edge,
              Pixels& out);
// tex_read with every point read on its own, whatever its y: what the row-at-a-time read must equal.
void tex_read_pointwise(const TexelSource& t, const Placement& at, const float* x, const float* y, int n,
                        bool clear_edge, Pixels& out);

// Where a bilinear read puts a point in texel coordinates (u, v), worked out as every read does: it weighs
// the texels at floor(u) and floor(u) + 1 across and at floor(v) and floor(v) + 1 down.
std::array<float, 2> texel_coordinates(const Placement& at, float x, float y);

// A byte as an 8-bit normalised texel value, byte / 255 rounded to f32.
float unorm8(std::uint8_t byte);
// unorm8 of every byte, for loops that look values up without a call.
const std::array<float, 256>& unorm8_table();

}  // namespace corvelin::image
