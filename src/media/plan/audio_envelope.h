#pragma once
// Everything that sets one clip's level in one planned sound segment, folded into linear gain points: the
// clip's gain with its keyframes, its own fades, the fades of transitions over it, the programme's fade and
// the short declick ramps at its edges.

#include <optional>
#include <vector>

#include "core/look/project_look.h"
#include "core/model/audio_properties.h"
#include "core/model/clip.h"
#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/plan/planned_segment.h"

namespace corvelin::render {

// A transition's fade: a quarter-sine ramp over [start, start + duration].
struct FadeRamp {
  Time start;
  Time duration;

  friend bool operator==(const FadeRamp&, const FadeRamp&) = default;
};

// The straight ramp at a clip edge that no fade or join already softens.
inline constexpr Time declick_length{2'116'800};  // 3 ms

// The linear gain of a level in dB: -96 dB or less is silence, and so is a level that isn't a number.
double linear_gain(double db);

struct AudioEnvelope {
  Clip clip;
  std::optional<AudioProperties> audio;  // the clip's sound settings; its fades are read from here
  std::optional<FadeRamp> fade_in;
  std::optional<FadeRamp> fade_out;  // ends at start + duration
  std::optional<ProjectFade> project_fade;
  Time project_end;          // where the programme's fade-out ends
  bool declick_in = false;   // a 3 ms straight ramp up at the clip's start
  bool declick_out = false;  // and down at its end
  TimeRange range;           // the planned segment the points cover

  // The linear gain at timeline time t, every factor multiplied together.
  double value(Time t) const;

  // Gain points over the range, each gain times `factor`, with flat stretches collapsed to their ends.
  std::vector<GainPoint> points(double factor) const;
};

}  // namespace corvelin::render
