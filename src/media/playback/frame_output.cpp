#include "media/playback/frame_output.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "core/numeric/saturating.h"
#include "media/image/backend/backend.h"
#include "media/image/kernels/op.h"
#include "media/io/frames/pixel_pool.h"
#include "media/render/decode/idle_trim.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace corvelin::playback {
namespace {

constexpr std::uint32_t kPixelBytes = 4;

// A draw of the frame over the whole target, each target point reading the frame bilinearly at the same
// place of the picture with the edge texels repeated. The target's row 0 takes the frame's top row, so the
// target holds the picture top row first.
image::Draw frame_draw(image::Context::Plan program, std::shared_ptr<image::Texture> target, const FrameTexture& frame,
                       std::string label) {
  image::Draw draw;
  const auto sx = static_cast<float>(frame->width()) / static_cast<float>(target->width());
  const auto sy = static_cast<float>(frame->height()) / static_cast<float>(target->height());
  image::SamplerDesc& sampler = draw.inputs[0].sampler;
  sampler.kind = image::SamplerKind::texture;
  sampler.step_count = 1;
  sampler.steps[0] = image::SamplerStep{.a = sx, .d = -sy, .ty = static_cast<float>(frame->height())};
  draw.inputs[0].texture = frame;
  draw.program = std::move(program);
  draw.target = std::move(target);
  draw.label = std::move(label);
  return draw;
}

bool usable(const FrameTexture& frame) {
  return frame != nullptr && frame->valid() && frame->format() != image::TextureFormat::ycbcr420;
}

// One row of premultiplied RGBA as the surface shows it over opaque black: blue, green, red, opaque.
void opaque_bgra_row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, in += kPixelBytes, out += kPixelBytes) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = 255;
  }
}

}  // namespace

std::optional<SurfaceFrames> SurfaceFrames::create(std::uint32_t width, std::uint32_t height) {
  SurfaceFrames surfaces;
  surfaces.pool_ = encode::make_pool(width, height, PixelLayout::bgra);
  if (surfaces.pool_ == nullptr) return std::nullopt;
  image::Context& context = idle_trim::shared_context();
  surfaces.target_ = context.backend().make_texture(width, height, image::TextureFormat::bgra8);
  if (!surfaces.target_->valid()) return std::nullopt;
  // Drawn over opaque black, a premultiplied pixel keeps its colour and becomes opaque.
  surfaces.pipeline_ =
      context.pipeline(image::ProgramKind::op, image::op_number(image::Op::source_over), image::TextureFormat::bgra8);
  surfaces.width_ = width;
  surfaces.height_ = height;
  return surfaces;
}

av::libav::Frame SurfaceFrames::draw(const FrameTexture& frame) {
  if (!usable(frame)) return nullptr;
  av::libav::Frame picture = pool_->frame();
  if (!picture) return nullptr;
  image::Context& context = idle_trim::shared_context();
  const std::size_t row = std::size_t{width_} * kPixelBytes;
  const auto stride = static_cast<std::size_t>(picture->linesize[0]);

  // A frame of the surface's own size in 8-bit RGBA needs no drawing: over opaque black a premultiplied pixel
  // keeps its colour, so the picture is the frame's bytes turned over, red and blue swapped, made opaque. The
  // viewer's frames are of this kind, and a bilinear draw of the whole frame cost more than composing it.
  if (frame->width() == width_ && frame->height() == height_ && frame->format() == image::TextureFormat::rgba8) {
    rows_.resize(row * height_);
    context.backend().read(*frame, rows_);
    for (std::uint32_t y = 0; y < height_; ++y)
      opaque_bgra_row(&rows_[std::size_t{height_ - 1 - y} * row], picture->data[0] + y * stride, width_);
    return picture;
  }

  image::Draw draw = frame_draw(pipeline_, target_, frame, "viewer surface");
  draw.inputs[1].sampler.kind = image::SamplerKind::colour;
  draw.inputs[1].sampler.colour = image::Vec4{0, 0, 0, 1};
  if (!context.backend().run(std::span(&draw, 1), {})) return nullptr;

  if (stride == row) {
    context.backend().read(*target_, std::span(picture->data[0], row * height_));
  } else {
    rows_.resize(row * height_);
    context.backend().read(*target_, rows_);
    for (std::uint32_t y = 0; y < height_; ++y) std::memcpy(picture->data[0] + y * stride, &rows_[y * row], row);
  }
  return picture;
}

FrameTexture BeforeAfter::draw(const FrameTexture& before, const FrameTexture& after, double split) {
  if (after == nullptr || !after->valid()) return nullptr;
  const std::uint32_t width = after->width();
  const std::uint32_t height = after->height();
  const image::TextureFormat format = after->format();
  image::Backend& backend = idle_trim::shared_context().backend();
  if (cached_ == nullptr || cached_->width() != width || cached_->height() != height || cached_->format() != format) {
    cached_ = backend.make_texture(width, height, format);
    if (!cached_->valid()) {
      cached_ = nullptr;
      return nullptr;
    }
  }

  after_bytes_.resize(image::texture_bytes(width, height, format));
  backend.read(*after, after_bytes_);
  // A two-plane frame has no columns of whole texels to take from `before`.
  const std::uint32_t texel = image::data_texel_bytes(format);
  const double share = std::clamp(split, 0.0, 1.0);
  const auto shown = std::min(round_half_away<std::uint32_t>(share * width), width);  // NaN: 0
  if (shown > 0 && texel > 0 && before != nullptr && before->valid() && before->width() == width &&
      before->height() == height && before->format() == format) {
    before_bytes_.resize(after_bytes_.size());
    backend.read(*before, before_bytes_);
    const std::size_t row = std::size_t{width} * texel;
    for (std::uint32_t y = 0; y < height; ++y)
      std::memcpy(&after_bytes_[y * row], &before_bytes_[y * row], std::size_t{shown} * texel);
  }
  backend.write(*cached_, after_bytes_, std::size_t{width} * std::max(texel, 1u));
  return cached_;
}

std::optional<std::vector<std::uint8_t>> CpuFrames::read(const FrameTexture& frame) {
  if (frame == nullptr || !frame->valid() || image::data_texel_bytes(frame->format()) != kPixelBytes)
    return std::nullopt;
  const std::uint32_t width = frame->width();
  const std::uint32_t height = frame->height();
  const std::size_t row = std::size_t{width} * kPixelBytes;
  buffer_.resize(row * height);
  idle_trim::shared_context().backend().read(*frame, buffer_);

  std::vector<std::uint8_t> out(buffer_.size());
  for (std::uint32_t i = 0; i < height; ++i) {
    const std::uint8_t* in = &buffer_[std::size_t{height - 1 - i} * row];
    std::uint8_t* to = &out[i * row];
    for (std::uint32_t x = 0; x < width; ++x, in += kPixelBytes, to += kPixelBytes) {
      to[0] = in[2];
      to[1] = in[1];
      to[2] = in[0];
      to[3] = 255;
    }
  }
  return out;
}

FrameSampler::FrameSampler(std::uint32_t width, std::uint32_t height, Clock clock)
    : width_(std::clamp<std::uint32_t>(width, 1, image::kMaxTextureSide)),
      height_(std::clamp<std::uint32_t>(height, 1, image::kMaxTextureSide)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {
  image::Context& context = idle_trim::shared_context();
  pipeline_ = context.pipeline(image::ProgramKind::op, image::op_number(image::Op::read), image::TextureFormat::rgba8);
  target_ = context.backend().make_texture(width_, height_, image::TextureFormat::rgba8);
  buffer_.resize(std::size_t{width_} * height_ * kPixelBytes);
}

std::optional<std::vector<std::uint8_t>> FrameSampler::read(const FrameTexture& frame) {
  if (reading_.exchange(true)) return std::nullopt;
  const auto start = clock_();
  bool drawn = false;
  if (usable(frame)) {
    image::Context& context = idle_trim::shared_context();
    const image::Draw draw = frame_draw(pipeline_, target_, frame, "frame sampler");
    drawn = context.backend().run(std::span(&draw, 1), {});
    if (drawn) context.backend().read(*target_, buffer_);
  }
  std::optional<std::vector<std::uint8_t>> out;
  if (clock_() - start > kReadLimit) {
    // A read-back that hangs this long is not trusted to finish: the next read gets a buffer of its own.
    buffer_ = std::vector<std::uint8_t>(buffer_.size());
  } else if (drawn) {
    out = buffer_;
  }
  reading_.store(false);
  return out;
}

}  // namespace corvelin::playback
