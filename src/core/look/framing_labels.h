#pragma once
// The names people read for the single-clip framings and slow moves ("PiP right", "Zoom in"): edit
// summaries and the inspector's choices show the same ones.

#include <string_view>

#include "core/look/framing_words.h"

namespace corvelin {

// "Full", "PiP right", "PiP left", "Split", "Fill".
std::string_view label_of(LayoutPreset preset);
// "Zoom in", "Zoom out", "Pan left", "Pan right", "Pan up", "Pan down".
std::string_view label_of(MotionStyle style);

}  // namespace corvelin
