#include "media/image/ycbcr_output.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/program_stop.h"
#include "media/image/readback.h"

namespace corvelin::image {
namespace {

// Spares are kept for this many sizes, the size given back least lately going first: a frame drawn in parts over
// a picture asks for an output of each part's size (its bubble, its captions) and a frame drawn whole for one of
// the frame's, so keeping only the last size given back made every part's output and planes afresh each frame.
constexpr std::size_t kKeptSizes = 4;

bool spare_of_size(const auto& spare, std::uint32_t width, std::uint32_t height) {
  return spare.width == width && spare.height == height;
}

// The spare of the size given back last, taken out of `spares` (kept in the order they were given back).
template <class Spare>
std::optional<Spare> take_spare(std::vector<Spare>& spares, std::uint32_t width, std::uint32_t height) {
  const auto found =
      std::find_if(spares.rbegin(), spares.rend(), [&](const Spare& s) { return spare_of_size(s, width, height); });
  if (found == spares.rend()) return std::nullopt;
  Spare spare = std::move(*found);
  spares.erase(std::next(found).base());
  return spare;
}

// Keeps `spare` unless `kept_a_size` of its size are kept already, then lets go of the sizes past kKeptSizes.
template <class Spare>
void keep_spare(std::vector<Spare>& spares, Spare spare, std::size_t kept_a_size) {
  const auto same = std::count_if(spares.begin(), spares.end(),
                                  [&](const Spare& s) { return spare_of_size(s, spare.width, spare.height); });
  if (static_cast<std::size_t>(same) >= kept_a_size) return;
  spares.push_back(std::move(spare));
  for (;;) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    for (const Spare& s : spares) {
      if (std::find(sizes.begin(), sizes.end(), std::pair{s.width, s.height}) == sizes.end())
        sizes.emplace_back(s.width, s.height);
    }
    if (sizes.size() <= kKeptSizes) return;
    std::erase_if(spares, [&, w = spares.front().width, h = spares.front().height](const Spare& s) {
      return spare_of_size(s, w, h);
    });
  }
}

}  // namespace

Pending420v Context::submit_420v(const Image& image, const Rect& extent) {
  Pending420v pending;
  pending.started = std::chrono::steady_clock::now();
  pending.errors_mark = errors_mark();
  std::tie(pending.width, pending.height) = output_size(extent);
  {
    const std::lock_guard lock(spares_mutex_);
    if (std::optional<Spare420> spare = take_spare(spares_, pending.width, pending.height))
      pending.planes = std::move(spare->texture);
  }
  if (pending.planes == nullptr) {
    pending.planes = backend_->make_texture(pending.width, pending.height, TextureFormat::ycbcr420);
  }
  const Tex output = Tex::owned(pending.planes).placed(extent.x, extent.y, 1, 1);
  DrawnFrame drawn = draw_into(output, image, extent, TextureFormat::ycbcr420, true, false);
  pending.submission = submit_frame(drawn.frame, true);
  pending.canary = std::move(drawn.frame.canary);
  return pending;
}

Result<DecodedFrame, RenderError> Context::finish_420v(Pending420v pending) {
  if (pending.planes == nullptr || !pending.canary) stop_program("readback buffers");
  const std::uint32_t w = pending.width;
  const std::uint32_t h = pending.height;
  // Planes that could not be made fail the check below; their size may be more than memory holds.
  DecodedFrame frame;
  if (pending.planes->valid()) {
    frame = spare_420v(w, h);
    backend_->read_planes(*pending.planes, frame.planes[0].data, frame.planes[1].data);
  } else {
    frame.planes.resize(2);
    tag_420v(frame, w, h);
  }
  pending.canary->lower(pending.canary->size() - 1);

  if (auto checked = check(*pending.canary, pending.errors_mark); !checked) {
    raise_generation();
    return unexpected(RenderError{std::move(checked).error()});
  }
  if (profile_ != nullptr) profile_->collect();
  if (std::getenv("CORVELIN_CI_TRACE") != nullptr) {
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - pending.started;
    std::fputs(fmt::format("ci 420v {}x{}: submitted to read back {:.1f} ms\n", w, h, took.count()).c_str(), stderr);
  }
  {
    // As many outputs of a size as are finished at once are kept.
    const std::lock_guard lock(spares_mutex_);
    keep_spare(spares_, Spare420{w, h, std::move(pending.planes)}, SIZE_MAX);
  }
  return frame;
}

DecodedFrame Context::spare_420v(std::uint32_t width, std::uint32_t height) {
  const std::size_t luma_bytes = std::size_t{width} * height;
  const std::size_t chroma_bytes = 2 * (std::size_t{width} - width / 2) * (std::size_t{height} - height / 2);
  DecodedFrame frame;
  {
    const std::lock_guard lock(spares_mutex_);
    if (std::optional<DecodedFrame> spare = take_spare(spare_planes_, width, height)) frame = std::move(*spare);
  }
  frame.planes.resize(2);
  frame.planes[0].data.resize(luma_bytes);
  frame.planes[1].data.resize(chroma_bytes);
  tag_420v(frame, width, height);
  return frame;
}

void Context::tag_420v(DecodedFrame& frame, std::uint32_t width, std::uint32_t height) {
  frame.planes[0].bytes_per_row = width;
  frame.planes[1].bytes_per_row = 2 * (std::size_t{width} - width / 2);
  frame.time = 0;
  frame.width = width;
  frame.height = height;
  frame.layout = PixelLayout::video_range_420;
  frame.matrix = 0;
  frame.primaries = kUnknownColourTag;
  frame.transfer = kUnknownColourTag;
}

void Context::reuse_420v(DecodedFrame frame) {
  // A few frames of a size cover those between finishing and encoding; the rest are let go.
  constexpr std::size_t kKept = 4;
  if (frame.layout != PixelLayout::video_range_420 || frame.planes.size() != 2) return;
  const std::lock_guard lock(spares_mutex_);
  keep_spare(spare_planes_, std::move(frame), kKept);
}

Result<DecodedFrame, RenderError> Context::try_render_420v(const Image& image, const Rect& extent) {
  const auto attempt = [&]() -> Result<DecodedFrame, std::string> {
    return finish_420v(submit_420v(image, extent)).transform_error([](RenderError e) { return std::move(e.text); });
  };
  // A failed finish has already raised the generation, so the redraw uploads its sources again.
  return with_one_redraw<DecodedFrame>(attempt, [] {});
}

}  // namespace corvelin::image
