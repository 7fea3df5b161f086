#pragma once
// How pictures leave the engine: the Context's drawing, submitting and reading back (declared on Context),
// with what they hand out. A frame to be read back carries a canary, one flag per work chunk and one for
// the read-back, and is trusted only when every flag was lowered and the context recorded no error and no
// loss since the frame began; a frame that fails is drawn once more, and a second failure is a
// RenderError naming both.
//
// The processor runs a submitted frame to its end before submit_frame returns, so nothing here waits or
// maps buffers, and a read-back copies the output texture's rows without a GPU's row padding.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/result.h"
#include "media/image/context.h"
#include "media/image/frame_finish.h"
#include "media/image/geometry.h"
#include "media/image/render_error.h"
#include "media/image/texture_pool.h"

namespace corvelin::image {

// Pixels read back: rows top first, tightly packed, in the output format's bytes per texel. Empty when
// the extent rounds to nothing.
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;

  friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

// A frame compiled into its output texture and not yet submitted.
struct DrawnFrame {
  FinishedFrame frame;
  Tex output;  // placed over the extent, one unit per texel
};

// The texels of an output over an extent: its width and height each rounded to the nearest whole number
// (halves away from zero), NaN and anything below a half giving 0.
std::pair<std::uint32_t, std::uint32_t> output_size(const Rect& extent);

// Runs one attempt and, when it fails with text A, writes "ci: a frame failed on the GPU (A); drawing it
// again", calls before_redraw and runs it once more; a second failure with text B gives the RenderError
// "ci: the GPU failed the frame twice: A; then B".
template <class T, class Attempt, class BeforeRedraw>
Result<T, RenderError> with_one_redraw(Attempt attempt, BeforeRedraw before_redraw) {
  Result<T, std::string> first = attempt();
  if (first) return std::move(first).value();
  std::fputs(fmt::format("ci: a frame failed on the GPU ({}); drawing it again\n", first.error()).c_str(), stderr);
  before_redraw();
  Result<T, std::string> second = attempt();
  if (second) return std::move(second).value();
  return unexpected(
      RenderError{fmt::format("ci: the GPU failed the frame twice: {}; then {}", first.error(), second.error())});
}

}  // namespace corvelin::image
