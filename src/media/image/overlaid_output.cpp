#include "media/image/overlaid_output.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "media/image/context.h"

namespace corvelin::image {
namespace {

// `rows` rows of `row_bytes` bytes from one plane into another, each at its own offset and row length.
void copy_rows(const Plane& from, std::size_t from_offset, Plane& to, std::size_t to_offset, std::size_t rows,
               std::size_t row_bytes) {
  for (std::size_t r = 0; r < rows; ++r) {
    std::memcpy(to.data.data() + to_offset + r * to.bytes_per_row,
                from.data.data() + from_offset + r * from.bytes_per_row, row_bytes);
  }
}

// The chroma plane's rows and bytes a row for texels of a size: half of each, rounded up, two bytes a pair.
std::size_t chroma_rows(std::uint32_t height) { return std::size_t{height} - height / 2; }
std::size_t chroma_bytes(std::uint32_t width) { return 2 * (std::size_t{width} - width / 2); }

}  // namespace

PendingOverlaid submit_420v_over(Context& context, const Image& image, const Rect& extent,
                                 const OverlaidPicture& picture, PlainPicture base) {
  PendingOverlaid pending{picture.width, picture.height, std::move(base), {}};
  pending.parts.reserve(picture.parts.size());
  for (const BlockRect& part : picture.parts) {
    pending.parts.emplace_back(part, context.submit_420v(image, part_extent(extent, picture, part)));
  }
  return pending;
}

namespace {

using Parts = std::vector<std::pair<BlockRect, DecodedFrame>>;

// Every part finished, so that each hands its output back to the context, failed or not; the first failure.
Result<Parts, RenderError> finished_parts(Context& context, PendingOverlaid& pending) {
  Parts parts;
  std::optional<RenderError> failed;
  for (auto& [part, submitted] : pending.parts) {
    Result<DecodedFrame, RenderError> drawn = context.finish_420v(std::move(submitted));
    if (!drawn) {
      if (!failed) failed = std::move(drawn.error());
      continue;
    }
    parts.emplace_back(part, std::move(*drawn));
  }
  if (failed) return unexpected(std::move(*failed));
  return parts;
}

bool fills_output(const DecodedFrame* frame, std::uint32_t w, std::uint32_t h) {
  return frame != nullptr && frame->width == w && frame->height == h && frame->planes.size() >= 2;
}

RenderError not_of_size() { return RenderError{"ci: the picture under a frame's drawn parts is not the frame's size"}; }

// Each part's planes into the output's at the part's place, whatever the output's rows are; the parts' own planes
// then go back to the context for the next frame's parts to be read back into.
void put_parts(Context& context, Parts parts, DecodedFrame& out) {
  for (auto& [part, drawn] : parts) {
    // Parts start on even texels, so the part's chroma pairs are the output's from column part.x on.
    copy_rows(drawn.planes[0], 0, out.planes[0], std::size_t{part.y} * out.planes[0].bytes_per_row + part.x,
              part.height, part.width);
    copy_rows(drawn.planes[1], 0, out.planes[1], std::size_t{part.y / 2} * out.planes[1].bytes_per_row + part.x,
              chroma_rows(part.height), chroma_bytes(part.width));
    context.reuse_420v(std::move(drawn));
  }
}

}  // namespace

Result<DecodedFrame, RenderError> finish_420v_over(Context& context, PendingOverlaid pending) {
  Result<Parts, RenderError> parts = finished_parts(context, pending);
  if (!parts) return unexpected(std::move(parts.error()));
  const std::uint32_t w = pending.width;
  const std::uint32_t h = pending.height;
  const DecodedFrame* base = pending.base.frame;
  if (!fills_output(base, w, h)) return unexpected(not_of_size());
  DecodedFrame out = context.spare_420v(w, h);
  copy_rows(base->planes[0], 0, out.planes[0], 0, h, w);
  copy_rows(base->planes[1], 0, out.planes[1], 0, chroma_rows(h), chroma_bytes(w));
  put_parts(context, std::move(*parts), out);
  return out;
}

Result<void, RenderError> finish_420v_in_place(Context& context, PendingOverlaid pending, DecodedFrame& base) {
  Result<Parts, RenderError> parts = finished_parts(context, pending);
  if (!parts) return unexpected(std::move(parts.error()));
  if (&base != pending.base.frame || !fills_output(&base, pending.width, pending.height))
    return unexpected(not_of_size());
  put_parts(context, std::move(*parts), base);
  return {};
}

}  // namespace corvelin::image
