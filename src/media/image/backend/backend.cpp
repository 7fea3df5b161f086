/*
 * Computes texture sizes and supplies defaults for backends that override nothing, plus the error
 * record. One size is a per-texel estimate for the pool, the others count the bytes actually read
 * and written. To find what a piece of work caused, take a mark before it and ask for the errors
 * since; one mutex guards both list and loss.
 */
#include "media/image/backend/backend.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "media/image/kernels/nv12_read.h"

namespace corvelin::image {

std::uint64_t pool_texel_bytes(TextureFormat format) {
  switch (format) {
    case TextureFormat::rgba16f: return 8;
    case TextureFormat::rgba32f: return 16;
    case TextureFormat::ycbcr16: return 6;
    default: return 4;
  }
}

std::uint32_t data_texel_bytes(TextureFormat format) {
  switch (format) {
    case TextureFormat::rgba16f: return 8;
    case TextureFormat::rgba32f: return 16;
    case TextureFormat::r8: return 1;
    case TextureFormat::rg8: return 2;
    case TextureFormat::rgba8:
    case TextureFormat::bgra8: return 4;
    case TextureFormat::ycbcr420:
    case TextureFormat::ycbcr16: return 0;
  }
  return 4;
}

std::uint64_t texture_bytes(std::uint32_t width, std::uint32_t height, TextureFormat format) {
  const std::uint64_t w = width;
  const std::uint64_t h = height;
  // Subtracting the halved side rounds up, so odd sides keep their last chroma samples: 5 × 3
  // gives 15 + 2 × 3 × 2 = 27 bytes.
  if (format == TextureFormat::ycbcr420) return w * h + 2 * (w - w / 2) * (h - h / 2);
  if (format == TextureFormat::ycbcr16) return sizeof(Ycbcr16Header) + 6 * w * h;
  return w * h * data_texel_bytes(format);
}

void Backend::read_planes(const Texture& texture, std::span<std::uint8_t> luma, std::span<std::uint8_t> chroma) {
  // The split falls where luma ends, so that span must be exactly width × height bytes long.
  std::vector<std::uint8_t> both(luma.size() + chroma.size());
  read(texture, both);
  std::copy_n(both.begin(), luma.size(), luma.begin());
  std::copy(both.begin() + static_cast<std::ptrdiff_t>(luma.size()), both.end(), chroma.begin());
}

std::shared_ptr<Texture> Backend::in_place(std::uint32_t, std::uint32_t, TextureFormat, std::span<const std::uint8_t>,
                                           std::size_t) {
  return nullptr;
}

std::span<std::uint8_t> Backend::storage_to_fill(Texture&) { return {}; }

void DeviceErrors::record(std::string text) {
  // Printed before the move below takes the text, and outside the lock, so threads' lines may
  // appear in another order than stored.
  std::fprintf(stderr, "ci: %s error: %s\n", name_.c_str(), text.c_str());
  const std::lock_guard lock(mutex_);
  errors_.push_back(std::move(text));
}

void DeviceErrors::record_loss(std::string reason) {
  const std::lock_guard lock(mutex_);
  lost_ = std::move(reason);
}

std::size_t DeviceErrors::mark() const {
  const std::lock_guard lock(mutex_);
  return errors_.size();
}

std::vector<std::string> DeviceErrors::since(std::size_t mark) const {
  const std::lock_guard lock(mutex_);
  // A mark beyond the count would start the copy past the end.
  if (mark >= errors_.size()) return {};
  return {errors_.begin() + static_cast<std::ptrdiff_t>(mark), errors_.end()};
}

std::optional<std::string> DeviceErrors::lost() const {
  const std::lock_guard lock(mutex_);
  return lost_;
}

}  // namespace corvelin::image
