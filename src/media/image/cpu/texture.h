#pragma once
// A texture in memory. Half-float RGBA keeps either f32 values or half-precision patterns (the backend
// chooses once); both hold exactly what half_store gives. Rows are bottom first and tightly packed.

#include <cstdint>
#include <memory>
#include <span>

#include "media/image/backend/backend.h"
#include "media/image/kernels/bilinear.h"
#include "media/image/kernels/pixels.h"

namespace corvelin::image {

enum class HalfStorage : std::uint8_t { f32, f16 };

class CpuTexture final : public Texture {
 public:
  // Storage is zero-filled; when it cannot be had the texture is invalid.
  CpuTexture(std::uint32_t width, std::uint32_t height, TextureFormat format, HalfStorage half);
  // A texture of r8, rg8, rgba8, bgra8 or rgba32f texels read from `texels` where they lie, packed rows in the
  // order write_rows takes them, which must outlive it; it takes no writes (store and write_rows leave it as it is).
  CpuTexture(std::uint32_t width, std::uint32_t height, TextureFormat format, const std::uint8_t* texels);

  bool valid() const override { return data() != nullptr; }

  // A view for reading; empty when invalid.
  TexelSource texels(std::atomic<bool>* fault = nullptr) const;

  // Writes n lanes of `values` into row y from texel x0, converted to the format (8-bit formats: NaN as 0,
  // clamped to [0, 1], rounded to the nearest level).
  void store(std::uint32_t x0, std::uint32_t y, int n, const Pixels& values);

  // The texels in their data layout (see data_texel_bytes), row by row; a ycbcr420 texture is read as its
  // two planes and takes no writes.
  void write_rows(std::span<const std::uint8_t> data, std::size_t bytes_per_row);
  // A ycbcr16 texture's storage, its whole layout, to be filled; empty for other formats.
  std::span<std::uint8_t> storage_to_fill();
  void read_rows(std::span<std::uint8_t> out) const;
  // A ycbcr420 texture's luma plane into `luma` and its CbCr plane into `chroma`, each copied once; zeros for
  // an invalid texture.
  void read_planes(std::span<std::uint8_t> luma, std::span<std::uint8_t> chroma) const;

  // A ycbcr420 texture's plane rows, counted from the top: luma row y (width bytes) and CbCr row y
  // (2 × ceil(width / 2) bytes, y below ceil(height / 2)).
  std::uint8_t* luma_row(std::uint32_t y);
  std::uint8_t* cbcr_row(std::uint32_t y);

 private:
  std::size_t texel_bytes() const;
  TexelStorage storage_kind() const;
  const std::uint8_t* data() const { return storage_ != nullptr ? storage_.get() : borrowed_; }

  struct FreeBytes {
    void operator()(std::uint8_t* p) const;
  };

  HalfStorage half_;
  std::unique_ptr<std::uint8_t, FreeBytes> storage_;
  const std::uint8_t* borrowed_ = nullptr;  // the texels of a texture that reads them in place
};

}  // namespace corvelin::image
