#pragma once
// What the colour panel's rows carry: look tiles, the colour wheels, the mixer's chips and camera take
// rows. The colour panel fills these in; only what the inspector itself reads is here so far.

#include <string>

#include "app/inspector/field.h"
#include "app/inspector/slider.h"

namespace corvelin::app::inspector::colour {

struct LookTile {
  friend bool operator==(const LookTile&, const LookTile&) = default;
};

// One colour wheel: its level slider, the field its puck sends and the puck's place.
struct WheelView {
  Slider level;
  Field puck;
  double hue = 0;     // degrees
  double amount = 0;  // 0 to 100
  friend bool operator==(const WheelView&, const WheelView&) = default;
};

struct MixerChip {
  friend bool operator==(const MixerChip&, const MixerChip&) = default;
};

struct TakeRow {
  std::string name;
  std::string facts;    // the status line
  bool marked = false;  // on show, or ticked for copying
  friend bool operator==(const TakeRow&, const TakeRow&) = default;
};

}  // namespace corvelin::app::inspector::colour
