#pragma once
// How far a text clip's entrance and exit animations have run at a moment of the clip.

#include "core/time/time.h"
#include "media/text/resolved_text.h"

namespace corvelin::text {

struct TextAnimationState {
  double opacity = 1;  // multiplier, 0..1
  double scale = 1;    // multiplier
  double rise = 0;     // added to the text's vertical position, a fraction of the canvas
  double reveal = 1;   // fraction of the text shown, 0..1

  // At `since_start` into a clip lasting `duration`. Each animation takes the resolved duration, at most half
  // the clip; the exit combines with the entrance.
  static TextAnimationState at(Time since_start, Time duration, const ResolvedText& text);

  bool operator==(const TextAnimationState&) const = default;
};

}  // namespace corvelin::text
