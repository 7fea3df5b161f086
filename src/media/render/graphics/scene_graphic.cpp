/*
 * Maps clip times to movie frames and looks up the glass box of a frame. Both time lookups round
 * to the nearest frame time and then test the distance to it; they differ in what they return for
 * times off the grid. The sums use 128 bits, so extreme times can't overflow before the result is
 * clamped.
 */
#include "media/render/graphics/scene_graphic.h"

#include <limits>

#include "media/render/graphics/glass.h"
#include "media/text/fonts/font.h"

namespace corvelin::graphics {

namespace {

// Flicks within this distance of a frame time count as that frame time (1/24,000 s, less one flick).
constexpr std::int64_t kGridSlack = 29'401;

using Wide = __int128;

// C++ division truncates towards zero, which would round times before the first frame the wrong
// way: -1 / 10 gives 0, but this returns -1.
Wide floor_div(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t narrowed(Wide v) {
  if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// The nearest frame number of t and whether t lies within the slack of its frame time.
std::pair<bool, Wide> on_grid(std::int64_t t, std::int64_t fd, std::int64_t phase) {
  // Adding half a frame before flooring rounds to the nearest frame. With a duration of
  // 29,400,000, no phase and t = 29,390,000, e is 1 and r is -10,000, which is within the slack.
  // The duration must be above zero, which both callers check first.
  const Wide e = floor_div(Wide{t} + fd / 2 - phase, fd);
  const Wide r = Wide{t} - phase - Wide{fd} * e;
  return {(r < 0 ? -r : r) < kGridSlack, e};
}

thread_local std::uint8_t t_job_qos = 1;

}  // namespace

std::string_view stage_word(GraphicStage stage) { return stage == GraphicStage::layer ? "layer" : "source"; }

FrameIndex SceneGraphic::index(std::int64_t t) const {
  const std::int64_t fd = frame_duration;
  const std::int64_t n = frames;
  if (fd <= 0 || n <= 0) return {false, t};
  const auto [exact, e] = on_grid(t, fd, phase);
  if (!exact) return {false, narrowed(e)};
  // A late first frame can put a valid clip time on the grid one step before it; that time shows
  // frame 0. Likewise the time just after the last frame, e == n, shows frame n - 1.
  if (t >= 0 && e == -1) return {true, 0};
  if (e == n) return {true, n - 1};
  return {e >= 0 && e < n, narrowed(e)};
}

std::optional<std::int64_t> SceneGraphic::shown_index(std::int64_t t, bool whole_movie) const {
  const std::int64_t fd = frame_duration;
  const std::int64_t n = frames;
  if (fd > 0 && n > 0) {
    const auto [exact, e] = on_grid(t, fd, phase);
    if (exact) {
      if (t >= 0 && e == -1) return 0;
      if (e == n) return n - 1;
      if (e >= 0 && e < n) return narrowed(e);
    }
  }
  if (t >= 0 && fd > 0 && n > 0 && whole_movie) {
    const Wide u = Wide{t} - phase;
    // Off the grid, a whole movie accepts times from one frame before the first frame time up to
    // the end, both included. Rounding can still give -1 or n at those ends, hence the clamping
    // below.
    if (u <= Wide{fd} * n && u >= -Wide{fd}) {
      Wide f = floor_div(u + fd / 2, fd);
      if (f < 0) f = 0;
      if (f > n - 1) f = n - 1;
      return narrowed(f);
    }
  }
  return std::nullopt;
}

MaskBox SceneGraphic::mask_box(std::int64_t frame) const {
  if (!has_panels()) return MaskBoxUnknown{};
  const std::shared_ptr<const glass::Boxes> boxes = glass::boxes(folder / "glass.json");
  // The negative check must come before the unsigned cast, which would turn -1 into a huge index.
  // A frame beyond the list is unknown, whereas an empty entry within it means the frame has no
  // panel.
  if (!boxes || frame < 0 || static_cast<std::uint64_t>(frame) >= boxes->size()) return MaskBoxUnknown{};
  const std::optional<GlassBox>& box = (*boxes)[static_cast<std::size_t>(frame)];
  if (!box) return NoGlass{};
  return *box;
}

std::string fonts_identity(const std::vector<text::Font>& fonts) {
  std::string out;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (i > 0) out += ',';
    out += fonts[i].identity();
  }
  return out;
}

std::uint8_t job_qos() { return t_job_qos; }
void set_job_qos(std::uint8_t qos) { t_job_qos = qos; }

}  // namespace corvelin::graphics
