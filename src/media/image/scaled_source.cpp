#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "media/image/frame.h"
#include "media/image/kernels/nv12_read.h"
#include "media/image/kernels/plane_scale.h"

namespace corvelin::image {
namespace {

// Scales at or below this along an axis read so many source texels an output texel that the 8-bit scale is
// left to the halved levels.
constexpr double kSmallestScale = 1.0 / 64;

// Strictly: at full size a texel's mean over its own box would soften what a bilinear read leaves as it is.
bool shrinks(double scale) { return std::isfinite(scale) && std::fabs(scale) < 1 && std::fabs(scale) > kSmallestScale; }

std::uint32_t half_up(std::uint32_t side) { return side - side / 2; }

}  // namespace

std::optional<View> Frame::nv12_scaled_view(const Image& child, const Affine& t, std::optional<bool> halving,
                                            const Rect& r) {
  const auto* source = child.as<Node::Source>();
  if (source == nullptr || halving == false || source->width == 0 || source->height == 0) return std::nullopt;
  const auto* decoded = std::get_if<SourcePixels::Decoded>(&source->pixels.kind);
  if (decoded == nullptr || decoded->frame.layout == PixelLayout::bgra) return std::nullopt;
  if (!pixels_fill(source->pixels, source->width, source->height)) return std::nullopt;
  // Only a scale and a shift.
  if (t.b != 0 || t.c != 0 || !shrinks(t.a) || !shrinks(t.d) || !std::isfinite(t.tx) || !std::isfinite(t.ty)) {
    return std::nullopt;
  }
  const Rect placed = standardized(applying(child.extent(), t));
  const Rect asked = intersect(grow(r, 1, 1), placed);
  if (!asks_for_pixels(asked)) return View::clear();
  const Rect d = integral(asked);
  const std::uint32_t w = texture_side(d.width);
  const std::uint32_t h = texture_side(d.height);

  // Texel i of the scaled picture, rows top first, has its centre at x = d.x + i + 1/2 and y = d.y + h − i − 1/2
  // in the output; the transform takes that back to the source, whose rows run top first from its height down.
  // The chroma is scaled to every output texel too, as the float path reads it there: its plane has the luma's
  // centres at half the coordinates.
  const DecodedFrame& f = decoded->frame;
  const AxisMap across{1 / t.a, (d.x - t.tx) / t.a};
  const AxisMap down{1 / t.d, source->height - (d.y + h - t.ty) / t.d};
  const Vec4 conversion = plane_conversion(f.matrix, f.layout == PixelLayout::full_range_420, h);
  const auto scale_into = [&](std::uint16_t* luma, std::uint16_t* chroma) {
    scale_plane({f.planes[0].data.data(), f.planes[0].bytes_per_row, source->width, source->height}, {luma, w, w, h}, 1,
                across, down);
    scale_plane({f.planes[1].data.data(), f.planes[1].bytes_per_row, half_up(source->width), half_up(source->height)},
                {chroma, std::size_t{w} * 2, w, h}, 2, {across.step / 2, across.offset / 2},
                {down.step / 2, down.offset / 2});
  };
  // The texels the source only partly covers weigh by their share of it, as a crop of the placed source
  // would weigh them; only the edge rows and columns can.
  const auto share = [](double lo, double hi, double from, double to) {
    return static_cast<float>(std::clamp(std::min(hi, to) - std::max(lo, from), 0.0, 1.0));
  };
  const auto across_share = [&](std::uint32_t i) {
    return share(d.x + i, d.x + i + 1, placed.x, placed.x + placed.width);
  };
  const auto down_share = [&](std::uint32_t k) {
    return share(d.y + k, d.y + k + 1, placed.y, placed.y + placed.height);
  };
  const Vec4 edges{across_share(0), across_share(w - 1), down_share(0), down_share(h - 1)};
  const std::size_t texels = std::size_t{w} * h;

  // Kept at 16 bits and converted where the draw reads it, when the backend lends the texture's storage: a
  // third of the bytes of float texels, and no pass over them before the draw.
  Tex scaled = upload_texture(w, h, TextureFormat::ycbcr16).placed(d.x, d.y, 1, 1);
  const std::span<std::uint8_t> storage = context_.backend().storage_to_fill(*scaled.texture());
  if (storage.size() >= texture_bytes(w, h, TextureFormat::ycbcr16)) {
    if (!dry_run_) {
      const Ycbcr16Header header{conversion, edges};
      std::memcpy(storage.data(), &header, sizeof header);
      // Scaled into a buffer and then copied: the scaler's turned writes land in freshly cleared memory, where
      // straight into a texture last drawn frames ago they would each wait for their line.
      std::vector<std::uint16_t> planes(3 * texels);
      scale_into(planes.data(), planes.data() + texels);
      std::memcpy(storage.data() + sizeof header, planes.data(), planes.size() * sizeof(std::uint16_t));
    }
    keep_.push_back(scaled);
    return View::texture(scaled, true);
  }

  // Else (a backend that keeps its textures' storage to itself) float texels, read as they are: no pass turns
  // them.
  std::vector<float> rgba;
  if (!dry_run_) {
    std::vector<std::uint16_t> luma(texels);
    std::vector<std::uint16_t> chroma(2 * texels);
    scale_into(luma.data(), chroma.data());
    rgba.resize(4 * texels);
    // Texture rows run bottom first.
    for (std::uint32_t k = 0; k < h; ++k) {
      const std::size_t from = std::size_t{h - 1 - k} * w;
      ycbcr_16_row(conversion, luma.data() + from, chroma.data() + 2 * from, w, rgba.data() + std::size_t{k} * w * 4);
    }
    for (std::uint32_t k = 0; k < h; ++k) {
      const bool edge_row = k == 0 || k + 1 == h;
      for (std::uint32_t i = 0; i < w; i += (edge_row || i + 1 == w) ? 1 : w - 1) {
        const float weight = edge_weight(edges, i, k, w, h);
        if (weight == 1) continue;
        float* texel = rgba.data() + (std::size_t{k} * w + i) * 4;
        for (int c = 0; c < 4; ++c) texel[c] *= weight;
      }
    }
  }
  const std::size_t row = std::size_t{w} * 4 * sizeof(float);
  scaled = upload(w, h, TextureFormat::rgba32f,
                  {reinterpret_cast<const std::uint8_t*>(rgba.data()), rgba.size() * sizeof(float)}, row)
               .placed(d.x, d.y, 1, 1);
  keep_.push_back(scaled);
  return View::texture(scaled, true);
}

}  // namespace corvelin::image
