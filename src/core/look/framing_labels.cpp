/*
 * Maps each framing preset and slow move to its display text through a plain switch.
 */
#include "core/look/framing_labels.h"

namespace corvelin {

std::string_view label_of(LayoutPreset preset) {
  switch (preset) {
    case LayoutPreset::full: return "Full";
    case LayoutPreset::pipRight: return "PiP right";
    case LayoutPreset::pipLeft: return "PiP left";
    case LayoutPreset::split: return "Split";
    case LayoutPreset::fill: return "Fill";
  }
  // Reached only by a value outside the enum. With no default case, compilers can warn when a new
  // enumerator has no label.
  return "";
}

std::string_view label_of(MotionStyle style) {
  switch (style) {
    case MotionStyle::zoomIn: return "Zoom in";
    case MotionStyle::zoomOut: return "Zoom out";
    case MotionStyle::panLeft: return "Pan left";
    case MotionStyle::panRight: return "Pan right";
    case MotionStyle::panUp: return "Pan up";
    case MotionStyle::panDown: return "Pan down";
  }
  return "";
}

}  // namespace corvelin
