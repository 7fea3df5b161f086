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
  std::vector<std::uint8_t> luma;
  std::vector<std::uint8_t> chroma;
  // Planes that could not be made fail the check below; their size may be more than memory holds.
  if (pending.planes->valid()) {
    const std::size_t luma_bytes = std::size_t{w} * h;
    luma.resize(texture_bytes(w, h, TextureFormat::ycbcr420));
    backend_->read(*pending.planes, luma);
    chroma.assign(luma.begin() + static_cast<std::ptrdiff_t>(luma_bytes), luma.end());
    luma.resize(luma_bytes);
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

  DecodedFrame frame;
  const std::size_t chroma_row = 2 * (std::size_t{w} - w / 2);
  frame.planes = {Plane{std::move(luma), w}, Plane{std::move(chroma), chroma_row}};
  frame.width = w;
  frame.height = h;
  frame.layout = PixelLayout::video_range_420;
  frame.matrix = 0;
  return frame;
}

Result<DecodedFrame, RenderError> Context::try_render_420v(const Image& image, const Rect& extent) {
  const auto attempt = [&]() -> Result<DecodedFrame, std::string> {
    return finish_420v(submit_420v(image, extent)).transform_error([](RenderError e) { return std::move(e.text); });
  };
  // A failed finish has already raised the generation, so the redraw uploads its sources again.
  return with_one_redraw<DecodedFrame>(attempt, [] {});
}

}  // namespace corvelin::image
