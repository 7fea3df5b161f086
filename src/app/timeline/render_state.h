#pragma once
// The render state of a graphic clip as the timeline draws it: its phase, progress, the sweep that marks
// freshly made graphics and the chip that tells the state in words, and where the hatch, the front and
// the progress bars lie inside the clip's rectangle.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvelin::app::timeline {

enum class RenderAction : std::uint8_t { Stop = 0, Retry = 1, Render = 2, Download = 3, NotNow = 4 };

// The short label a chip shows: "Stop", "Retry", "Render", "Download", "Not now".
std::string_view chip_label(RenderAction action);

enum class RenderPhase : std::uint8_t {
  Rendered = 0,
  Queued = 1,
  Rendering = 2,
  JustRendered = 3,
  Failed = 4,
  NotRendered = 5
};

enum class ChipIcon : std::uint8_t { Ring, CheckMark };

struct Chip {
  std::string text;
  std::optional<std::string> short_text;  // drawn when the text does not fit; empty leaves the action alone
  float alpha = 1.0f;
  bool warning = false;
  bool success = false;
  std::optional<ChipIcon> icon;
  std::optional<RenderAction> action;

  friend bool operator==(const Chip&, const Chip&) = default;
};

struct RenderState {
  std::vector<double> fractions;  // one per graphic, only when the clip has two or more
  std::string title;
  std::string detail;
  std::string message;  // why a failed render failed, in a few words
  std::vector<RenderAction> actions;
  std::string word;
  std::optional<Chip> chip;
  std::optional<float> flash;  // 0..1, the sweep over freshly made graphics
  double fraction = 0;
  std::uint64_t done = 0;
  std::uint64_t frames = 0;
  bool narrow = false;
  RenderPhase phase = RenderPhase::Rendered;

  friend bool operator==(const RenderState&, const RenderState&) = default;
};

struct SweepRect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;

  friend bool operator==(const SweepRect&, const SweepRect&) = default;
};

// Inside a clip's bounds: the part still to render, the front line of a render and the bright band
// behind it, and one progress bar (track, fill) per graphic.
struct SweepGeometry {
  std::optional<SweepRect> rest;
  std::optional<double> front;
  std::optional<SweepRect> glow;
  std::vector<std::pair<SweepRect, SweepRect>> bars;

  static SweepGeometry of(const RenderState& state, SweepRect bounds);
};

}  // namespace corvelin::app::timeline
