#include "media/image/ycbcr_output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include <fmt/format.h>

#include "core/program_stop.h"
#include "media/image/readback.h"

namespace corvelin::image {

Pending420v Context::submit_420v(const Image& image, const Rect& extent) {
  Pending420v pending;
  pending.started = std::chrono::steady_clock::now();
  pending.errors_mark = errors_mark();
  std::tie(pending.width, pending.height) = output_size(extent);
  {
    const std::lock_guard lock(spares_mutex_);
    std::erase_if(spares_, [&](const Spare420& s) { return s.width != pending.width || s.height != pending.height; });
    if (!spares_.empty()) {
      pending.planes = std::move(spares_.back().texture);
      spares_.pop_back();
    }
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
    const std::lock_guard lock(spares_mutex_);
    spares_.push_back({w, h, std::move(pending.planes)});
  }
  return frame;
}

DecodedFrame Context::spare_420v(std::uint32_t width, std::uint32_t height) {
  const std::size_t luma_bytes = std::size_t{width} * height;
  const std::size_t chroma_bytes = 2 * (std::size_t{width} - width / 2) * (std::size_t{height} - height / 2);
  DecodedFrame frame;
  {
    const std::lock_guard lock(spares_mutex_);
    if (!spare_planes_.empty() && spare_planes_.back().width == width && spare_planes_.back().height == height) {
      frame = std::move(spare_planes_.back());
      spare_planes_.pop_back();
    }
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
  // A few frames cover those between finishing and encoding; the rest are let go.
  constexpr std::size_t kKept = 4;
  if (frame.layout != PixelLayout::video_range_420 || frame.planes.size() != 2) return;
  const std::lock_guard lock(spares_mutex_);
  std::erase_if(spare_planes_,
                [&](const DecodedFrame& f) { return f.width != frame.width || f.height != frame.height; });
  if (spare_planes_.size() < kKept) spare_planes_.push_back(std::move(frame));
}

Result<DecodedFrame, RenderError> Context::try_render_420v(const Image& image, const Rect& extent) {
  const auto attempt = [&]() -> Result<DecodedFrame, std::string> {
    return finish_420v(submit_420v(image, extent)).transform_error([](RenderError e) { return std::move(e.text); });
  };
  // A failed finish has already raised the generation, so the redraw uploads its sources again.
  return with_one_redraw<DecodedFrame>(attempt, [] {});
}

}  // namespace corvelin::image
