#include "app/inspector/live/hold.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/inspector/colour/grade.h"
#include "app/inspector/live/previews.h"
#include "media/render/scene/live_overrides.h"

namespace corvelin::app::inspector::live {

struct Kept {
  ClipSpots spots;
  std::map<std::string, VideoProperties> videos;
  // A held padding slider: the light copy its last preview was made from, and that preview.
  std::shared_ptr<const Project> padded_from;
  std::optional<Project> padded;
};

namespace {

bool clip_field(const Field& field) {
  switch (field.word) {
    case Field::CaptionPosition:
    case Field::Crop:
    case Field::Scale:
    case Field::PositionX:
    case Field::PositionY:
    case Field::Opacity:
    case Field::GlowStrength:
    case Field::GlowSize:
    case Field::SpotlightAmount:
    case Field::SpotlightSoftness:
    case Field::SpotlightBlur: return true;
    default: return false;
  }
}

// The grade controls that move continuously; switches, resets and copies are pressed, not held.
bool held_grade(const Field& field) {
  const auto* grade = std::get_if<colour::Grade>(&field.payload);
  if (field.word != Field::Grade || !grade) return false;
  using G = colour::Grade;
  return std::holds_alternative<G::Intensity>(grade->value) || std::holds_alternative<G::Adjust>(grade->value) ||
         std::holds_alternative<G::Puck>(grade->value) || std::holds_alternative<G::Level>(grade->value) ||
         std::holds_alternative<G::Mix>(grade->value) || std::holds_alternative<G::Vignette>(grade->value);
}

// The last padding preview turned into this move's, in place; false when this move needs a fresh one.
// The preview of another padding differs from it only in the canvas style's padding: the edit writes that
// number into the project's own style and nothing else, the steps after every edit read tracks and media,
// never the look, and of the whole-project checks only the style's own problem() reads the style, which the
// edit refuses on before them. That preview passed every check, so this one passes exactly when its style
// has no problem. A number that is not finite, or a style with a problem, goes the fresh way to be refused.
bool repadded(Project& previewed, double padding) {
  if (!std::isfinite(padding) || !previewed.look || !previewed.look->canvas) return false;
  CanvasStyle& style = *previewed.look->canvas;
  style.padding = padding;
  return !style.problem();
}

}  // namespace

bool wants_light(const Field& field) {
  switch (field.word) {
    case Field::Padding:
    case Field::BackdropBlur:
    case Field::BubbleSize:
    case Field::ScreenScale: return true;
    case Field::Item: return std::get<Field::Pane>(field.payload).framing != Framing::BorderColour;
    default: return false;
  }
}

bool has_preview(const Field& field) { return wants_light(field) || clip_field(field) || held_grade(field); }

bool Hold::preview(const Project& snapshot, LiveVideoOverrides& overrides,
                   const std::optional<std::string>& format) const {
  if (field.word == Field::Padding) {
    if (!project) return false;
    if (!kept) kept = std::make_shared<Kept>();
    Kept& k = *kept;
    // The light copy is held, not only its address: one a later snapshot replaced cannot come back at it.
    if (k.padded_from != project || !k.padded || !repadded(*k.padded, value)) {
      k.padded_from = project;
      k.padded = look_preview(*project, targets, field, value);
      if (!k.padded) return false;
    }
    overrides.set_look_scene(*k.padded, format);
    return true;
  }
  if (wants_light(field)) {
    if (!project) return false;
    const std::optional<Project> previewed = look_preview(*project, targets, field, value);
    if (!previewed) return false;
    overrides.set_look_scene(*previewed, format);
    return true;
  }
  if (clip_field(field)) {
    if (!kept) kept = std::make_shared<Kept>();
    write_clip_preview(kept->videos, snapshot, targets, field, value, &kept->spots);
    if (kept->videos.empty()) return false;
    overrides.exchange(kept->videos);
    return true;
  }
  if (held_grade(field)) {
    const auto looks = colour::held_looks(snapshot, targets, std::get<colour::Grade>(field.payload), point, value);
    if (looks.empty()) return false;
    overrides.set_looks(looks);
    return true;
  }
  return false;
}

void Hold::follow(const Project& snapshot) {
  if (project) project = std::make_shared<const Project>(light(snapshot));
}

bool Hold::moved() const {
  if (point && start)
    return std::abs(point->first - start->first) > 1e-12 || std::abs(point->second - start->second) > 1e-12;
  return !before || std::abs(*before - value) > 1e-12;
}

}  // namespace corvelin::app::inspector::live
