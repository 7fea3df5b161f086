#pragma once
// What the colour panel's rows carry: look tiles with the picture each shows, the colour wheels, the
// mixer's chips, camera take rows and the head of a grade section's card. The colour panel
// (app/inspector/colour) builds them; the views draw them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/inspector/field.h"
#include "app/inspector/slider.h"
#include "core/params/effect.h"

namespace corvelin::format {
enum class SVGradeSection;
}

namespace corvelin::app::inspector::colour {

// A picture to render: a media item shown through look effects, named by its tile key.
struct TilePicture {
  std::string key;  // 64 lower-case hexadecimal digits
  std::string media;
  std::vector<Effect> effects;
  friend bool operator==(const TilePicture&, const TilePicture&) = default;
};
using TileAsk = TilePicture;

struct LookTile {
  std::string key;  // "none", "choose" or the look file's path
  std::string label;
  std::optional<TilePicture> picture;  // none for "choose"

  // "colour-look-choose", "colour-look-none", else "colour-look-" and the label lower-cased with every
  // character that is neither letter nor digit made "_".
  std::string mark() const;

  friend bool operator==(const LookTile&, const LookTile&) = default;
};

// One colour wheel: its level slider, the field its puck sends and the puck's place.
struct WheelView {
  Slider level;
  Field puck;
  double hue = 0;     // degrees
  double amount = 0;  // 0 to 100
  std::string name;   // "Shadows", "Midtones", "Highlights"
  friend bool operator==(const WheelView&, const WheelView&) = default;
};

struct MixerChip {
  std::string name;  // "Red", "Orange (skin)", ...
  std::size_t index = 0;
  std::uint32_t colour = 0;  // 0xRRGGBB swatch
  bool changed = false;      // any of the colour's channels is not zero
  friend bool operator==(const MixerChip&, const MixerChip&) = default;
};

struct TakeRow {
  std::optional<double> first_start;  // seconds
  std::string id;                     // the take's media id
  std::string name;
  std::string facts;  // "graded · 1 clip", "not graded · rejected"
  std::optional<TilePicture> picture;
  std::size_t index = 0;  // in the take list
  bool graded = false;
  bool marked = false;  // on show, or ticked for copying
  friend bool operator==(const TakeRow&, const TakeRow&) = default;
};

// The head of a grade section's card.
struct SectionHead {
  std::string subtitle;
  bool changed = false;    // the section differs from neutral
  bool on = false;         // the grade does not switch it off
  bool comparing = false;  // switched off for a before-and-after look
  format::SVGradeSection section{};
  friend bool operator==(const SectionHead&, const SectionHead&) = default;
};

}  // namespace corvelin::app::inspector::colour
