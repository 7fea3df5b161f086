#pragma once
// 8-bit planes scaled along each axis by a map of any phase: each output texel is the mean, over its footprint in
// the source, of the source's bilinear reconstruction (texel centres at whole coordinates plus one half, the
// edge texels held outwards), worked in fixed point and kept with eight bits below the byte (the byte value
// times 256). Interleaved planes (CbCr) scale each channel alike. The columns are filtered first, in loops along
// rows that vectorise, then the rows.

#include <cstddef>
#include <cstdint>

namespace corvelin::image {

// Output texel i's centre, i + 1/2, falls at source coordinate (i + 1/2) · step + offset. A negative step
// mirrors.
struct AxisMap {
  double step = 1;
  double offset = 0;
};

// Rows of width × channels bytes every bytes_per_row bytes, which the data holds.
struct PlaneBytes {
  const std::uint8_t* data = nullptr;
  std::size_t bytes_per_row = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Rows of width × channels values every values_per_row values.
struct PlaneOut {
  std::uint16_t* data = nullptr;
  std::size_t values_per_row = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The footprint of an output texel is |step| source texels, at least a thousandth and at most the source side
// and two. Nothing is written for an empty source or target, a channel count other than 1 or 2, or a map that
// is not finite. Each thread keeps the weights of the last few maps it scaled by.
void scale_plane(const PlaneBytes& from, const PlaneOut& to, int channels, const AxisMap& x, const AxisMap& y);

// The rows × columns values at `in` (rows top first, packed) as columns × rows at `out`, each of its rows
// `out_row` values on: value (r, k) goes to out[k · out_row + r]. The scaler turns its column sums with it so
// that both of its passes run along rows.
void turn_values(const std::uint16_t* in, std::size_t rows, std::size_t columns, std::size_t out_row,
                 std::uint16_t* out);

}  // namespace corvelin::image
