/*
 * Keeps an image's texels in memory and converts between three forms: the float lanes of a draw,
 * the storage, and the packed bytes callers hand in or take out. The constructors settle whether a
 * texture owns its storage, borrows texels, or has neither and is invalid. Writers go through
 * `storage_`, which is null for a borrowed texture, while the view from texels and the plain copy
 * in read_rows go through data(), which covers both. Half-float pictures held as floats are the
 * one case where the storage and the data layout differ in size, so write_rows and read_rows
 * convert them value by value.
 */
#include "media/image/cpu/texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/program_stop.h"
#include "media/image/kernels/half_float.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {
namespace {

// Adding a half before the floor rounds to the nearest level: 0.5 gives 127.5 + 0.5 = 128. The two
// tests come first so that the cast only sees values a byte can hold.
std::uint8_t unorm_level(float v) {
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(std::floor(v * 255.0f + 0.5f));
}

}  // namespace

// The storage comes from calloc, so it has to go back through free; the default deleter would use
// delete.
void CpuTexture::FreeBytes::operator()(std::uint8_t* p) const { std::free(p); }

CpuTexture::CpuTexture(std::uint32_t width, std::uint32_t height, TextureFormat format, HalfStorage half)
    : Texture(width, height, format), half_(half) {
  // Returning here leaves both pointers null, so valid() is false while width and height still
  // report what was asked for.
  if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return;
  // calloc: large zeroed blocks come straight from the system without being touched here.
  void* memory = format == TextureFormat::ycbcr420 || format == TextureFormat::ycbcr16
                     ? std::calloc(static_cast<std::size_t>(texture_bytes(width, height, format)), 1)
                     : std::calloc(std::size_t{width} * height, texel_bytes());
  // A failed calloc gives null, which also makes the texture invalid instead of throwing.
  storage_.reset(static_cast<std::uint8_t*>(memory));
}

// `storage_` stays null, and that alone is what makes store and write_rows leave a borrowed
// texture untouched. The caller keeps ownership of the texels.
CpuTexture::CpuTexture(std::uint32_t width, std::uint32_t height, TextureFormat format, const std::uint8_t* texels)
    : Texture(width, height, format), half_(HalfStorage::f32), borrowed_(texels) {
  // Half floats may be stored as floats and 4:2:0 outputs are written: neither is read as given, nor a ycbcr16
  // picture, which is filled in place.
  if (format == TextureFormat::rgba16f || format == TextureFormat::ycbcr420 || format == TextureFormat::ycbcr16)
    borrowed_ = nullptr;
}

// Bytes per texel as stored, not as exchanged: a half-float texel held as four floats takes 16
// bytes here but 8 in the data layout.
std::size_t CpuTexture::texel_bytes() const {
  if (format() == TextureFormat::rgba16f && half_ == HalfStorage::f32) return 16;
  return data_texel_bytes(format());
}

TexelStorage CpuTexture::storage_kind() const {
  switch (format()) {
    case TextureFormat::rgba16f: return half_ == HalfStorage::f32 ? TexelStorage::f32 : TexelStorage::f16;
    case TextureFormat::rgba32f: return TexelStorage::f32;
    case TextureFormat::rgba8: return TexelStorage::rgba8;
    case TextureFormat::bgra8: return TexelStorage::bgra8;
    case TextureFormat::r8: return TexelStorage::r8;
    case TextureFormat::rg8: return TexelStorage::rg8;
    case TextureFormat::ycbcr16: return TexelStorage::ycbcr16;
    case TextureFormat::ycbcr420: break;
  }
  // Only ycbcr420 gets here, and the value is a filler: texels, store and write_rows turn that
  // format away before asking.
  return TexelStorage::f32;
}

TexelSource CpuTexture::texels(std::atomic<bool>* fault) const {
  if (!valid() || format() == TextureFormat::ycbcr420) return {};
  return {data(), width(), height(), storage_kind(), fault};
}

// Turns separate channel lanes into interleaved texels. Nothing is checked against the picture's
// size, so the caller must keep x0 + n within the width and y below the height. With width 10, x0
// 3 and y 2, `first` is 23 and float storage is written from float 92 on.
CORVELIN_VECTOR_CLONES
void CpuTexture::store(std::uint32_t x0, std::uint32_t y, int n, const Pixels& v) {
  if (storage_ == nullptr || format() == TextureFormat::ycbcr420 || format() == TextureFormat::ycbcr16) return;
  const std::size_t first = std::size_t{y} * width() + x0;
  switch (storage_kind()) {
    case TexelStorage::f32: {
      float* p = reinterpret_cast<float*>(storage_.get()) + first * 4;
      // Half-float pictures are rounded even when kept as floats, so that a later draw reads the
      // same values whichever storage the backend chose.
      if (format() == TextureFormat::rgba16f) {
        for (int i = 0; i < n; ++i) {
          p[i * 4] = half_store(v.c[0][i]);
          p[i * 4 + 1] = half_store(v.c[1][i]);
          p[i * 4 + 2] = half_store(v.c[2][i]);
          p[i * 4 + 3] = half_store(v.c[3][i]);
        }
      } else {
        for (int i = 0; i < n; ++i) {
          p[i * 4] = v.c[0][i];
          p[i * 4 + 1] = v.c[1][i];
          p[i * 4 + 2] = v.c[2][i];
          p[i * 4 + 3] = v.c[3][i];
        }
      }
      return;
    }
    case TexelStorage::f16: {
      std::uint16_t* p = reinterpret_cast<std::uint16_t*>(storage_.get()) + first * 4;
      for (int ch = 0; ch < 4; ++ch) {
        for (int i = 0; i < n; ++i) p[i * 4 + ch] = half_bits(v.c[ch][i]);
      }
      return;
    }
    case TexelStorage::rgba8:
    case TexelStorage::bgra8: {
      std::uint8_t* p = storage_.get() + first * 4;
      const bool swap = storage_kind() == TexelStorage::bgra8;
      for (int ch = 0; ch < 4; ++ch) {
        // Red and blue trade places, 0 to 2 and 2 to 0; green maps to itself and alpha is left out
        // of the swap.
        const int at = swap && ch != 3 ? 2 - ch : ch;
        for (int i = 0; i < n; ++i) p[i * 4 + at] = unorm_level(v.c[ch][i]);
      }
      return;
    }
    case TexelStorage::r8:
    case TexelStorage::rg8: {
      // Channels past the first or second are dropped.
      const int channels = storage_kind() == TexelStorage::r8 ? 1 : 2;
      std::uint8_t* p = storage_.get() + first * static_cast<std::size_t>(channels);
      for (int ch = 0; ch < channels; ++ch) {
        for (int i = 0; i < n; ++i) p[i * channels + ch] = unorm_level(v.c[ch][i]);
      }
      return;
    }
    case TexelStorage::planes420:  // a way of reading planes, never a texture's own storage
    case TexelStorage::ycbcr16: return;
  }
}

void CpuTexture::write_rows(std::span<const std::uint8_t> data, std::size_t bytes_per_row) {
  if (width() == 0 || height() == 0 || format() == TextureFormat::ycbcr420 || format() == TextureFormat::ycbcr16)
    return;
  const std::size_t row = std::size_t{width()} * data_texel_bytes(format());
  // The last row needs no padding after it: two rows of three rgba8 texels at 16 bytes per row
  // need 16 + 12 = 28 bytes. This comes before the storage test, so a wrong size stops the program
  // even for a texture that takes no writes.
  if (bytes_per_row < row || data.size() < bytes_per_row * (height() - std::size_t{1}) + row) {
    stop_program("texture data size");
  }
  if (storage_ == nullptr) return;
  for (std::uint32_t y = 0; y < height(); ++y) {
    const std::uint8_t* from = data.data() + y * bytes_per_row;
    std::uint8_t* to = storage_.get() + y * width() * texel_bytes();
    if (storage_kind() == TexelStorage::f32 && format() == TextureFormat::rgba16f) {
      float* values = reinterpret_cast<float*>(to);
      for (std::size_t i = 0; i < std::size_t{width()} * 4; ++i) {
        std::uint16_t h = 0;
        // The source is plain bytes with no promised alignment, so each half is copied out rather
        // than read through a cast pointer.
        std::memcpy(&h, from + i * 2, 2);
        values[i] = from_half_bits(h);
      }
    } else {
      // Stored and given texels have the same size here, so a row copies whole and any padding
      // after it is skipped.
      std::memcpy(to, from, row);
    }
  }
}

// The way in for ycbcr16 data, since store and write_rows both refuse that format. The span points
// into the texture and must not outlive it.
std::span<std::uint8_t> CpuTexture::storage_to_fill() {
  if (storage_ == nullptr || format() != TextureFormat::ycbcr16) return {};
  return {storage_.get(), static_cast<std::size_t>(texture_bytes(width(), height(), format()))};
}

void CpuTexture::read_rows(std::span<std::uint8_t> out) const {
  // Counted in the data layout, so half floats held as floats still need only two bytes a channel
  // in `out`.
  const auto bytes = static_cast<std::size_t>(texture_bytes(width(), height(), format()));
  if (out.size() < bytes) stop_program("texture data size");
  if (bytes == 0) return;
  // An invalid texture reads as zeros, so the caller's buffer is never left unset.
  if (!valid()) {
    std::memset(out.data(), 0, bytes);
    return;
  }
  if (format() == TextureFormat::rgba16f && storage_kind() == TexelStorage::f32) {
    const float* values = reinterpret_cast<const float*>(storage_.get());
    for (std::size_t i = 0; i < std::size_t{width()} * height() * 4; ++i) {
      // The floats were already rounded to half precision when written, so this packing loses
      // nothing more.
      const std::uint16_t h = half_bits(values[i]);
      std::memcpy(out.data() + i * 2, &h, 2);
    }
    return;
  }
  std::memcpy(out.data(), data(), bytes);
}

void CpuTexture::read_planes(std::span<std::uint8_t> luma, std::span<std::uint8_t> chroma) const {
  const std::size_t luma_bytes = std::size_t{width()} * height();
  const auto bytes = static_cast<std::size_t>(texture_bytes(width(), height(), format()));
  // The chroma size is whatever follows the luma plane: at 203 by 57, luma takes 11571 bytes and
  // chroma 204 × 29 = 5916.
  if (format() != TextureFormat::ycbcr420 || luma.size() < luma_bytes || chroma.size() < bytes - luma_bytes)
    stop_program("texture plane sizes");
  if (!valid()) {
    std::fill_n(luma.begin(), luma_bytes, std::uint8_t{0});
    std::fill_n(chroma.begin(), bytes - luma_bytes, std::uint8_t{0});
    return;
  }
  std::memcpy(luma.data(), storage_.get(), luma_bytes);
  std::memcpy(chroma.data(), storage_.get() + luma_bytes, bytes - luma_bytes);
}

// Meant for a valid ycbcr420 texture and y below the height; neither is checked here, nor in
// cbcr_row.
std::uint8_t* CpuTexture::luma_row(std::uint32_t y) { return storage_.get() + std::size_t{y} * width(); }

std::uint8_t* CpuTexture::cbcr_row(std::uint32_t y) {
  // Subtracting the halved width rounds up, so an odd last column keeps its own pair: width 203
  // gives 102 pairs, 204 bytes. At height 57, row 1 then starts at byte 11571 + 204 = 11775.
  const std::size_t chroma_row = 2 * (std::size_t{width()} - width() / 2);
  return storage_.get() + std::size_t{width()} * height() + y * chroma_row;
}

}  // namespace corvelin::image
