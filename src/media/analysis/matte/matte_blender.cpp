/*
 * Turns a segmenter's masks into one byte matte per video frame. `matte` resamples the person mask
 * to the output size and, when objects are kept, either takes the per-pixel maximum with the
 * instances cut to the closed person, or merges the foreground subject in `keep_subject`. Both
 * object paths fall back to the plain person when their mask is unusable. `person_` and `blended_`
 * are working planes overwritten from frame to frame, so callers get copies. The static functions
 * hold no state and convert masks or write a finished matte into a video frame.
 */
#include "media/analysis/matte/matte_blender.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "core/program_stop.h"
#include "media/image/planes/plane.h"

namespace corvelin {
namespace {

using Bytes = MatteBlender::Bytes;

// Widened before multiplying, so that large sizes don't wrap at 32 bits.
std::size_t pixels(std::uint32_t width, std::uint32_t height) { return std::size_t{width} * height; }

void check_plane(std::size_t length, std::uint32_t width, std::uint32_t height) {
  if (length < pixels(width, height))
    stop_program(fmt::format("a {}x{} plane needs {} bytes", width, height, pixels(width, height)));
}

// Odd, by setting the lowest bit, as the square kernels need.
std::uint32_t odd(double size) { return static_cast<std::uint32_t>(std::trunc(size)) | 1u; }
// Rounded with halves away from zero.
std::uint32_t rounded(double value) { return static_cast<std::uint32_t>(std::lround(value)); }

// Lanczos resampling; the same size is a plain copy, which is what the filter gives there, at no cost.
bool resample(std::span<const std::uint8_t> source, std::uint32_t source_width, std::uint32_t source_height,
              std::span<std::uint8_t> destination, std::uint32_t width, std::uint32_t height) {
  // A zero size skips the copy and is left to `planes::scale` to answer.
  if (source_width == width && source_height == height && pixels(width, height) > 0) {
    check_plane(source.size(), width, height);
    check_plane(destination.size(), width, height);
    std::memcpy(destination.data(), source.data(), pixels(width, height));
    return true;
  }
  return planes::scale(source, source_width, source_height, destination, width, height);
}

std::optional<Bytes> resampled(std::span<const std::uint8_t> source, std::uint32_t source_width,
                               std::uint32_t source_height, std::uint32_t width, std::uint32_t height) {
  Bytes out(pixels(width, height));
  if (!resample(source, source_width, source_height, out, width, height)) return std::nullopt;
  return out;
}

template <class F>
constexpr std::array<std::uint8_t, 256> curve(F f) {
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) table[static_cast<std::size_t>(v)] = f(v);
  return table;
}

const std::array<std::uint8_t, 256>& instances_table() {
  // A straight line from 0.25 to 0.60 of full level, stretched over 0 to 255. Level 100 is 0.392,
  // so (0.392 - 0.25) / 0.35 × 255 gives 104. The two early returns keep results outside 0 to 255
  // from wrapping in the cast.
  static const auto table = curve([](int v) -> std::uint8_t {
    if (v <= 63) return 0;
    if (v >= 153) return 255;
    return static_cast<std::uint8_t>(std::lround((v / 255.0 - 0.25) / 0.35 * 255.0));
  });
  return table;
}

// In 16-bit arithmetic with no table, so that a whole frame's worth vectorises.
std::uint8_t hardened(std::uint8_t v) {
  // Levels up to 153 become 0 and the rest rise linearly to 255 at 242: 200 gives 47 × 255 / 89 =
  // 134, rounded down. The largest product, 102 × 255 = 26010, fits 16 bits. From 243 up the
  // quotient would pass 255 and wrap in the byte cast, hence the cut at 242.
  const auto above = static_cast<std::uint16_t>(v > 153 ? v - 153 : 0);
  return v >= 242 ? 255 : static_cast<std::uint8_t>(static_cast<std::uint16_t>(above * 255) / 89);
}

}  // namespace

MatteBlender::MatteBlender(std::unique_ptr<PersonSegmenter> segmenter, std::uint32_t width, std::uint32_t height,
                           MatteQuality quality, bool props, bool props_instances, bool independent_frames)
    : segmenter_(std::move(segmenter)),
      person_(pixels(width, height), 0),
      blended_(pixels(width, height), 0),
      width_(width),
      height_(height),
      quality_(quality),
      props_(props),
      props_instances_(props_instances),
      independent_frames_(independent_frames) {}

MatteBlender MatteBlender::create(std::unique_ptr<PersonSegmenter> segmenter, std::uint32_t width, std::uint32_t height,
                                  MatteQuality quality, bool props, bool props_instances, bool independent_frames) {
  return MatteBlender(std::move(segmenter), width, height, quality, props, props_instances, independent_frames);
}

std::uint8_t MatteBlender::instances_curve(std::uint8_t level) { return instances_table()[level]; }
std::uint8_t MatteBlender::edge_curve(std::uint8_t level) { return hardened(level); }

std::optional<Bytes> MatteBlender::matte(const av::platform::PixelBuffer& frame) {
  if (!segmenter_) return std::nullopt;
  // Must come before `person`, so that this frame is segmented without state from the frames
  // before.
  if (independent_frames_) segmenter_->fresh_state();
  const std::optional<PersonMask> segmentation = segmenter_->person(frame, quality_);
  if (!segmentation || !scale(*segmentation, person_, width_, height_)) return std::nullopt;
  if (!props_) return person_;
  if (props_instances_) {
    // `person_` is already complete here, so a failed instance step costs the objects but not the
    // matte.
    if (std::optional<Bytes> joined = blend_instances(frame, *segmentation)) return joined;
    return person_;
  }
  // With no foreground, `keep_subject` returns the person as it is, without hardening its edge.
  return keep_subject(person_, foreground(frame), width_, height_);
}

// Works at the instance mask's own size: the original segmentation, not `person_`, is scaled to
// it, and the result goes to matte size only after the two are combined.
std::optional<Bytes> MatteBlender::blend_instances(const av::platform::PixelBuffer& frame,
                                                   const PersonMask& segmentation) {
  const std::optional<PersonMask> instances = segmenter_->person_instances(frame);
  const auto* mask = instances ? std::get_if<FloatMask>(&*instances) : nullptr;
  if (mask == nullptr) return std::nullopt;
  const std::uint32_t w = mask->width, h = mask->height;
  Bytes m(pixels(w, h));
  Bytes p(pixels(w, h));
  if (!float_mask(*instances, m) || !scale(segmentation, p, w, h)) return std::nullopt;
  const std::optional<Bytes> kept = props_from_planes(p, m, w, h, width_, height_);
  if (!kept) return std::nullopt;
  // The maximum means that instances can add to the person but not lower it. The three planes are
  // all matte-sized.
  std::transform(person_.begin(), person_.end(), kept->begin(), blended_.begin(),
                 [](std::uint8_t a, std::uint8_t b) { return std::max(a, b); });
  return blended_;
}

// Becomes bytes at the mask's own size first, because the resampler takes byte planes.
std::optional<Bytes> MatteBlender::foreground(const av::platform::PixelBuffer& frame) {
  const std::optional<PersonMask> subject = segmenter_->foreground_subject(frame);
  const auto* mask = subject ? std::get_if<FloatMask>(&*subject) : nullptr;
  if (mask == nullptr) return std::nullopt;
  Bytes bytes(pixels(mask->width, mask->height));
  if (!float_mask(*subject, bytes)) return std::nullopt;
  return resampled(bytes, mask->width, mask->height, width_, height_);
}

bool MatteBlender::copy(std::span<const std::uint8_t> matte, std::uint32_t width, std::uint32_t height,
                        AVFrame& frame) {
  check_plane(matte.size(), width, height);
  // Negative sizes are ruled out before the casts to unsigned. The line size test also turns away
  // negative strides, which the row copy below couldn't use.
  if (frame.format != AV_PIX_FMT_NV12 || frame.width < 0 || frame.height < 0 ||
      static_cast<std::uint32_t>(frame.width) != width || static_cast<std::uint32_t>(frame.height) != height ||
      frame.data[0] == nullptr || frame.linesize[0] < static_cast<int>(width))
    return false;
  const auto stride = static_cast<std::size_t>(frame.linesize[0]);
  // Copied row by row, since the stride may exceed the width; the padding bytes stay as they were.
  for (std::size_t y = 0; y < height; ++y) std::memcpy(frame.data[0] + y * stride, matte.data() + y * width, width);
  if (frame.data[1] != nullptr && frame.linesize[1] > 0) {
    // Rounded up, because an odd height still has chroma for its last row: 5 luma rows have 3
    // chroma rows.
    const std::size_t chroma_rows = (std::size_t{height} + 1) / 2;
    std::memset(frame.data[1], 128, static_cast<std::size_t>(frame.linesize[1]) * chroma_rows);
  }
  frame.color_primaries = AVCOL_PRI_BT709;
  frame.color_trc = AVCOL_TRC_BT709;
  frame.colorspace = AVCOL_SPC_BT709;
  return true;
}

bool MatteBlender::scale(const PersonMask& mask, std::span<std::uint8_t> plane, std::uint32_t width,
                         std::uint32_t height) {
  const auto* bytes = std::get_if<ByteMask>(&mask);
  if (bytes == nullptr || bytes->levels.size() != pixels(bytes->width, bytes->height)) return false;
  return resample(bytes->levels, bytes->width, bytes->height, plane, width, height);
}

bool MatteBlender::float_mask(const PersonMask& mask, std::span<std::uint8_t> plane) {
  const auto* floats = std::get_if<FloatMask>(&mask);
  if (floats == nullptr || floats->levels.size() != pixels(floats->width, floats->height) || floats->levels.empty())
    return false;
  check_plane(plane.size(), floats->width, floats->height);
  std::transform(floats->levels.begin(), floats->levels.end(), plane.begin(), [](float v) {
    // Not a number counts as background.
    const float level = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    // Adding a half before the cast cuts off the fraction rounds to nearest: 0.5 becomes 127.5 +
    // 0.5 = 128.
    return static_cast<std::uint8_t>(level * 255.0f + 0.5f);
  });
  return true;
}

Bytes MatteBlender::keep_subject(std::span<const std::uint8_t> person, const std::optional<Bytes>& foreground,
                                 std::uint32_t width, std::uint32_t height) {
  check_plane(person.size(), width, height);
  Bytes out(person.begin(), person.end());
  // These returns, like the failed resamples below, give the person with its soft edge untouched.
  if (!foreground || foreground->size() != person.size() || pixels(width, height) == 0) return out;
  const Bytes& f = *foreground;

  // The region around the person, worked at an eighth of the size so that its large kernels stay cheap.
  const std::uint32_t w8 = std::max(width / 8, 1u), h8 = std::max(height / 8, 1u);
  Bytes small(pixels(w8, h8));
  if (!resample(person, width, height, small, w8, h8)) return out;
  // Sizes follow the reduced height. For a 128-row matte `h8` is 16: 16 × 0.33 = 5.28 gives `k1` =
  // 5, and 16 × 0.06 = 0.96 rounds to 1 and gives `k2` = 3. Small planes can give 1, a kernel that
  // changes nothing, so those steps are skipped.
  const std::uint32_t k1 = odd(h8 * 0.33);
  const std::uint32_t k2 = 2 * rounded(h8 * 0.06) + 1;
  if (k1 > 1) {
    (void)planes::morphology_into(small, small, w8, h8, k1, true);
    (void)planes::morphology_into(small, small, w8, h8, k1, false);
  }
  // After the closing fills gaps, this grows the region outwards so that it takes in objects
  // touching the person. A `k2` of 3 reaches one small pixel, about 8 at full size.
  if (k2 > 1) (void)planes::morphology_into(small, small, w8, h8, k2, true);
  Bytes region(pixels(width, height));
  if (!resample(small, w8, h8, region, width, height)) return out;

  // Where an object is or is near: there the person keeps its own soft edge.
  Bytes near(f.size());
  std::transform(f.begin(), f.end(), near.begin(), [](std::uint8_t v) { return v > 128 ? 255 : 0; });
  // Grows the object mask by about 1.1% of the height, and by at least one pixel: 1080 rows give
  // 12 on each side, a kernel of 25.
  const std::uint32_t k3 = 2 * std::max(rounded(height * 0.011), 1u) + 1;
  (void)planes::morphology_into(near, near, width, height, k3, true);

  // The person's level competes with the foreground, which counts only inside the region. An edge
  // level of 120 stays 120 near an object and drops to 0 elsewhere; a foreground of 255 outside
  // the region becomes min(0, 255) = 0, so a distant object disappears.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t q = near[i] != 0 ? person[i] : hardened(person[i]);
    const std::uint8_t r = region[i] >= 128 ? 255 : 0;
    out[i] = std::max(q, std::min(r, f[i]));
  }
  return out;
}

std::optional<Bytes> MatteBlender::props_from_planes(std::span<const std::uint8_t> person,
                                                     std::span<const std::uint8_t> instances, std::uint32_t w,
                                                     std::uint32_t h, std::uint32_t out_width,
                                                     std::uint32_t out_height) {
  check_plane(person.size(), w, h);
  check_plane(instances.size(), w, h);
  if (pixels(w, h) == 0 || pixels(out_width, out_height) == 0) return std::nullopt;
  // Closing the person fills the gaps between body and arms, where held objects are.
  const std::uint32_t k = odd(h * 0.33);
  // For 30 rows the kernel is 9, since 30 × 0.33 = 9.9 is cut to 9, so a gap of 5 columns between
  // an arm and the body is filled.
  Bytes closed(pixels(w, h));
  (void)planes::morphology_into(person.first(pixels(w, h)), closed, w, h, k, true);
  (void)planes::morphology_into(closed, closed, w, h, k, false);
  const auto& table = instances_table();
  // The minimum keeps an instance level only as far as the closed person allows. A confident
  // object outside the person becomes 0, and so does a faint level of 51 inside it, because the
  // curve maps it to 0.
  for (std::size_t i = 0; i < closed.size(); ++i) closed[i] = std::min(table[instances[i]], closed[i]);
  return resampled(closed, w, h, out_width, out_height);
}

}  // namespace corvelin
