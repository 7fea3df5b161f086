/*
 * Gets a frame's textures and fills them with bytes. Pooled textures come from the context under
 * kind 0 or 1, and upload writes into the latter through the backend. A dry run still takes its
 * textures but skips that write.
 */
#include <cstring>

#include "media/image/frame.h"

namespace corvelin::image {

Tex Frame::texture(std::uint32_t width, std::uint32_t height, double origin_x, double origin_y, double units_x,
                   double units_y, TextureFormat format) {
  return context_.pooled_texture(pool_, {width, height, format, 0}).placed(origin_x, origin_y, units_x, units_y);
}

Tex Frame::upload_texture(std::uint32_t width, std::uint32_t height, TextureFormat format) {
  // Kind 1 keeps upload textures apart from intermediates of the same size and format.
  return context_.pooled_texture(pool_, {width, height, format, 1});
}

Tex Frame::upload(std::uint32_t width, std::uint32_t height, TextureFormat format, std::span<const std::uint8_t> data,
                  std::size_t bytes_per_row) {
  Tex t = upload_texture(width, height, format);
  if (!dry_run_) context_.backend().write(*t.texture(), data, bytes_per_row);
  return t;
}

Tex Frame::source_texture(std::uint32_t width, std::uint32_t height, TextureFormat format,
                          std::span<const std::uint8_t> data, std::size_t bytes_per_row) {
  // A null result means the backend won't read this data in place, so the bytes are copied by
  // upload instead. The in-place texture gets no return address, so it never enters the pool.
  if (std::shared_ptr<Texture> read_in_place = context_.backend().in_place(width, height, format, data, bytes_per_row))
    return Tex::owned(std::move(read_in_place));
  return upload(width, height, format, data, bytes_per_row);
}

std::optional<Tex> Frame::cube_texture(std::uint32_t n, const std::vector<float>& data) {
  // The cube of a 32-bit side can need 96 bits: n = 2^22 gives 2^66, which would wrap to 0 in 64
  // bits and pass the size check below.
  const unsigned __int128 entries = static_cast<unsigned __int128>(n) * n * n;
  if (n == 0 || data.size() / 4 < entries) return std::nullopt;
  // Entry (r, g, b), red fastest in the data, goes to texel (n·b + r, g): the blue slices side by side.
  std::vector<float> texels;
  if (!dry_run_) {
    texels.resize(static_cast<std::size_t>(entries) * 4);
    for (std::size_t b = 0; b < n; ++b) {
      for (std::size_t g = 0; g < n; ++g) {
        const float* from = data.data() + ((b * n + g) * n) * 4;
        // Copies one run of n reds. With n = 2, b = 1 and g = 0, it reads from float 16 (entry 4)
        // and writes at float 8, which is texel (2, 0).
        std::memcpy(texels.data() + (g * n * n + b * n) * 4, from, std::size_t{n} * 4 * sizeof(float));
      }
    }
  }
  const std::size_t row = std::size_t{n} * n * 4 * sizeof(float);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(texels.data());
  Tex t = upload(n * n, n, TextureFormat::rgba32f, {bytes, texels.size() * sizeof(float)}, row);
  // The frame's own copy keeps the texture from going back to the recycler when the caller drops
  // the returned one.
  keep_.push_back(t);
  return t;
}

}  // namespace corvelin::image
