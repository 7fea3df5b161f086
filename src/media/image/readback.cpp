/*
 * Draws an image into an output texture, runs the frame and copies its pixels back. read is the
 * main path: it sizes the output, compiles the frame, submits it, reads the texture and lets check
 * judge the result, with one redraw after a failure. prepare compiles the same fused frame as a
 * dry run, only to make its programs ahead of time. Compiling happens under the frame's pool lock,
 * and uploads are published to later frames only once the frame has run.
 */
#include "media/image/readback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "core/numeric/saturating.h"
#include "core/program_stop.h"
#include "media/image/frame.h"
#include "media/image/image.h"

namespace corvelin::image {
namespace {

std::uint32_t output_side(double size) {
  // The comparison below is false for NaN, so no NaN reaches the cast, and sizes too large for 32
  // bits are held at the maximum: 0.5 gives 1, 1e12 gives 4294967295.
  const double rounded = std::round(size);
  return rounded >= 1 ? saturating_cast<std::uint32_t>(rounded) : 0;  // NaN too
}

// Rows turned top first, in place.
void flip_rows(std::vector<std::uint8_t>& bytes, std::uint32_t height) {
  // Without this, the division below would be by zero and height - 1 would wrap round.
  if (height == 0) return;
  const std::size_t row = bytes.size() / height;
  // A middle row stays where it is: with 3 rows only rows 0 and 2 are swapped.
  for (std::uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(bytes.begin() + static_cast<std::ptrdiff_t>(top * row),
                     bytes.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                     bytes.begin() + static_cast<std::ptrdiff_t>(bottom * row));
  }
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> output_size(const Rect& extent) {
  return {output_side(extent.width), output_side(extent.height)};
}

Tex Context::output(const Rect& extent, TextureFormat format) {
  const auto [width, height] = output_size(extent);
  return Tex::owned(backend_->make_texture(width, height, format)).placed(extent.x, extent.y, 1, 1);
}

DrawnFrame Context::draw_with(const Image& image, const Rect& extent, TextureFormat format, bool canary,
                              bool in_background) {
  return draw_into(output(extent, format), image, extent, format, canary, in_background);
}

DrawnFrame Context::draw_into(Tex output, const Image& image, const Rect& extent, TextureFormat format, bool canary,
                              bool in_background) {
  // The texture now belongs to the result, so everything below draws into out.output; the
  // parameter has been moved from.
  DrawnFrame out{{}, std::move(output)};
  PoolLock pool = pool_for_frame();
  // Draws through a plain read pass over the image's view. It builds a Frame of its own under the
  // same pool lock, so it can still be used after a fused frame has been compiled and given up.
  const auto unfused = [&] {
    Frame frame(*this, pool);
    frame.pass_into(out.output, format, op_number(Op::read), {frame.view(image, extent)});
    return std::move(frame).finish(canary);
  };
  if (!fuse_) {
    out.frame = unfused();
    return out;
  }
  Frame frame(*this, pool);
  frame.fused_into(out.output, format, frame.fuse(image, extent));
  if (in_background) {
    bool waiting = false;
    for (const Pass& p : frame.passes()) {
      if (p.program != PassProgram::fused || has_fused(p.fused, p.format)) continue;
      make_fused_in_background(p.fused, p.format);
      // Asked again after the request, as the program may be there by now. The loop goes on after
      // a miss so that every missing program is requested at once.
      waiting = waiting || !has_fused(p.fused, p.format);
    }
    if (waiting) {
      // One missing program is enough to give up the fused frame, which is dropped unfinished.
      out.frame = unfused();
      return out;
    }
  }
  out.frame = std::move(frame).finish(canary);
  return out;
}

DrawnFrame Context::draw_checked(const Image& image, const Rect& extent, TextureFormat format) {
  return draw_with(image, extent, format, true, false);
}

// Publishing comes before the canary is checked, so leaves of a frame that later fails are already
// out; read raises the generation before it redraws. The result counts submissions from 1, as
// fetch_add returns the value before the addition.
std::uint64_t Context::submit_frame(FinishedFrame& frame, bool profiled) {
  frame.run(*backend_, profiled ? profile_.get() : nullptr);
  publish_leaves(std::move(frame.uploads.leaves));
  publish_kept_blurs(std::move(frame.uploads.blurs));
  frame.uploads = {};
  return submissions_.fetch_add(1) + 1;
}

std::size_t Context::errors_mark() { return errors().mark(); }

// Names one cause, the gravest first: a lost device, then errors recorded since the mark, then
// flags still raised. The mark must be taken before drawing starts, or the frame's own errors
// would be missed.
Result<void, std::string> Context::check(const Canary& canary, std::size_t mark) {
  const std::vector<std::size_t> raised = canary.raised();
  if (const auto lost = errors().lost()) return unexpected(fmt::format("ci: the GPU device was lost: {}", *lost));
  if (const std::vector<std::string> since = errors().since(mark); !since.empty()) {
    return unexpected(fmt::format("ci: {}: {}", adapter().name, fmt::join(since, "; ")));
  }
  if (!raised.empty()) {
    return unexpected(fmt::format("ci: {} of {} command buffers didn't finish on the GPU (dropped or cut short): [{}]",
                                  raised.size(), canary.size(), fmt::join(raised, ", ")));
  }
  return {};
}

Result<Bitmap, RenderError> Context::read(const Image& image, const Rect& extent, TextureFormat format) {
  if (format == TextureFormat::ycbcr420) stop_program("a read-back of two planes");
  const auto [width, height] = output_size(extent);
  // An empty extent is a success, and the measured sides are kept, so a bitmap can be 0 wide and 5
  // high.
  if (width == 0 || height == 0) return Bitmap{width, height, {}};

  const auto attempt = [&]() -> Result<Bitmap, std::string> {
    // Taken before the output is made, so a failure to make that texture counts against this
    // attempt.
    const std::size_t mark = errors_mark();
    DrawnFrame drawn = draw_checked(image, extent, format);
    const auto submitted = std::chrono::steady_clock::now();
    submit_frame(drawn.frame, true);
    Bitmap bitmap{width, height, {}};
    // An output that could not be made fails the check below; its size may be more than memory holds.
    if (const Texture& output = *drawn.output.texture(); output.valid()) {
      bitmap.bytes.resize(texture_bytes(width, height, format));
      backend_->read(output, bitmap.bytes);
    }
    Canary& canary = *drawn.frame.canary;
    // The last flag stands for the read-back and is lowered here by hand. It is lowered even when
    // the read was skipped; the error recorded for the output then fails the check.
    canary.lower(canary.size() - 1);
    if (std::getenv("CORVELIN_CI_TRACE") != nullptr) {
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - submitted;
      std::fputs(fmt::format("ci frame {}x{}: {} command buffers, submit to read back {:.3f} s\n", width, height,
                             canary.size() - 1, took.count())
                     .c_str(),
                 stderr);
    }
    // A failed attempt leaves here, so its timings are not collected.
    TRY(check(canary, mark));
    if (profile_ != nullptr) profile_->collect();
    flip_rows(bitmap.bytes, height);
    return bitmap;
  };
  // The generation is raised between the attempts, and the redraw then uploads its sources again
  // instead of using those of the failed frame.
  return with_one_redraw<Bitmap>(attempt, [this] { raise_generation(); });
}

Result<Bitmap, RenderError> Context::render_rgba8(const Image& image, const Rect& extent) {
  return read(image, extent, TextureFormat::rgba8);
}

std::size_t Context::prepare(const Image& image, const Rect& extent, TextureFormat format) {
  // Nothing to prepare for an output that cannot be made, and no error for the frames being drawn.
  const auto [width, height] = output_size(extent);
  if (!fuse_ || width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return 0;
  std::vector<Pass> passes;
  {
    // The lock covers the shared dry output as well as the compiling. It ends with this block, so
    // making programs below does not hold up frames that need the pool; the passes are copied out
    // because the Frame ends here too.
    PoolLock pool = pool_for_frame();
    // A dry run never draws into its output, so one of each size and format serves every prepared frame: a
    // new one per frame zero-filled megabytes each time, for nothing.
    if (!dry_output_ || dry_output_->width() != width || dry_output_->height() != height ||
        dry_output_->format() != format) {
      dry_output_ = backend_->make_texture(width, height, format);
    }
    Frame frame(*this, pool, true);
    frame.fused_into(Tex::owned(dry_output_).placed(extent.x, extent.y, 1, 1), format, frame.fuse(image, extent));
    passes = frame.passes();
  }
  std::size_t made = 0;
  for (const Pass& p : passes) {
    // Counted before program_of makes the program; asked afterwards, has_fused would hold and the
    // count would stay 0.
    if (p.program == PassProgram::fused && !has_fused(p.fused, p.format)) ++made;
    program_of(*this, p);
  }
  return made;
}

}  // namespace corvelin::image
