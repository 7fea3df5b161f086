#pragma once
// The Colour mode's rules that do not draw: which picture is shown, whether the scopes are, where the split
// line may stand and which of its labels fit, and when a newer frame starts a scopes computation.

#include <optional>

#include "app/canvas/viewer_ui.h"

namespace corvelin::app::editor {

// The split line stays within 2 % of either edge; a position that is not a number goes to the middle.
double clamp_split(double split);

// The labels beside the split line: each side needs 56 px of picture.
struct SplitLabels {
  bool before = false;
  bool after = false;

  friend bool operator==(const SplitLabels&, const SplitLabels&) = default;
};
SplitLabels split_labels(double picture_width, double split);

// What a presented frame does to the scopes: nothing when it is the frame measured last; with no
// computation running it becomes the last frame and one starts; while one runs it waits, replacing an
// earlier waiting frame (the same frame twice counts once).
enum class ScopesOffer { same, start, wait };
ScopesOffer offer_frame(ScopesUi& scopes, const playback::FrameTexture& frame);

}  // namespace corvelin::app::editor
