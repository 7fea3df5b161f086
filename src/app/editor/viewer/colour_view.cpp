/*
 * Keeps the split line within the picture, works out which side has room for its label, and lets
 * one scopes computation start at a time.
 */
#include "app/editor/viewer/colour_view.h"

#include <algorithm>
#include <cmath>

namespace corvelin::app::editor {

double clamp_split(double split) {
  // std::clamp would hand a NaN straight back, because its comparisons with NaN are false.
  if (std::isnan(split)) return 0.5;
  return std::clamp(split, 0.02, 0.98);
}

SplitLabels split_labels(double picture_width, double split) {
  // Written as a negation so that a NaN width also gives no labels.
  if (!(picture_width > 0)) return {};
  const double at = clamp_split(split);
  return {picture_width * at >= 56, picture_width * (1 - at) >= 56};
}

ScopesOffer offer_frame(ScopesUi& scopes, const playback::FrameTexture& frame) {
  if (scopes.last && *scopes.last == frame) return ScopesOffer::same;
  if (!scopes.busy->load()) {
    // Nothing here clears busy, so newer frames wait until the computation's owner resets it.
    scopes.busy->store(true);
    scopes.last = frame;
    return ScopesOffer::start;
  }
  if (scopes.waiting && *scopes.waiting == frame) return ScopesOffer::same;
  scopes.waiting = frame;
  ++scopes.waiting_count;
  return ScopesOffer::wait;
}

}  // namespace corvelin::app::editor
