#pragma once
// The viewer's state kept in the editor across frames: what the Colour mode's split and scopes hold, the
// pending start of playback and the title-safe switch. The panel itself is built afresh every frame.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/rect.h"
#include "media/playback/frame_output.h"

namespace corvelin::ui {
class Image;
}
namespace corvelin::app::seeing {
struct Scopes;
}

namespace corvelin::app::editor {

// The scopes of the Colour mode: the newest images, the frame they were computed from, a frame that came
// while a computation ran, and the busy flag the computation clears when it is done.
struct ScopeImages {
  std::shared_ptr<const ui::Image> waveform;
  std::shared_ptr<const ui::Image> parade;
  std::shared_ptr<const ui::Image> vectorscope;
  double luma = 0;
  double red = 0;
  double green = 0;
  double blue = 0;
  std::uint64_t fingerprint = 0;

  // The three scopes as images with their means; none when any pixel buffer is shorter than its size says.
  static std::shared_ptr<const ScopeImages> of(const seeing::Scopes& scopes);
};

struct ScopesUi {
  std::shared_ptr<const ScopeImages> images;  // none until the first computation
  // Kept across computations: it reuses its drawing target and read-back buffer.
  std::shared_ptr<playback::FrameSampler> sampler;
  std::optional<playback::FrameTexture> last;
  std::optional<playback::FrameTexture> waiting;
  std::uint64_t waiting_count = 0;
  std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t computed = 0;  // computations finished
  // Per read shown, in milliseconds: getting the frame, then the scopes and their images.
  std::vector<float> reading_ms;
  std::vector<float> maths_ms;

  // "{} scopes drawn, {} frames passed over, reading p50 {} / p95 {} ms, the maths p50 {} / p95 {} ms";
  // none before the first read was shown.
  std::optional<std::string> summary() const;
  // The images on show (none or all three) for the window to release; the rest goes with the state.
  std::vector<std::shared_ptr<const ui::Image>> into_images() &&;
};

// The scopes row shows while the setting is absent or true.
inline bool scopes_shown(const std::optional<bool>& setting) { return setting.value_or(true); }

struct ViewerUi {
  double split = 0.5;  // the before/after line, a share of the picture's width
  bool split_dragging = false;
  std::optional<double> screen_split;  // handed to the player screen: only while the Colour mode shows Source
  std::uint32_t countdown = 0;         // frames still to draw before a pending start of playback
  bool title_safe = false;
  Rect colour_picture;  // where the Colour mode's picture lay on the last build that knew its stage
  ScopesUi scopes;
};

}  // namespace corvelin::app::editor
