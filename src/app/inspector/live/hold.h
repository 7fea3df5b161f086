#pragma once
// A slider or colour-wheel puck being held in the inspector. Its value is pushed to the frame composer's
// live overrides on every pointer move, and committed as one edit only at the release.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/inspector/field.h"
#include "app/inspector/targets.h"

namespace corvelin {
class LiveVideoOverrides;
struct Project;
}  // namespace corvelin

namespace corvelin::app::inspector::live {

struct Kept;

struct Hold {
  std::optional<double> before{};                    // the slider's value at the press; none for a puck
  std::optional<std::pair<double, double>> point{};  // a puck's hue (degrees) and amount now
  std::optional<std::pair<double, double>> start{};  // and at the press
  std::shared_ptr<const Project> project{};          // the light copy, for look and layout previews
  Targets targets{};
  Field field{};
  double value = 0;  // what the control points at now
  // What a pointer move leaves for the next: where the held clips were found, so a move does not walk the
  // whole project again, and the map the overrides handed back, into which the next move writes its values;
  // for the padding, the preview made, which the next move changes by its number instead of making again.
  mutable std::shared_ptr<Kept> kept{};

  // Pushes the held value into the overrides: clip values, a look scene made from the light copy (for
  // the output `format`), or live looks. False when the field has no live preview or nothing came of it.
  bool preview(const Project& snapshot, LiveVideoOverrides& overrides,
               const std::optional<std::string>& format = std::nullopt) const;

  // A new snapshot arrived while held: the light copy, when the hold keeps one, is made again from it.
  void follow(const Project& snapshot);

  // Whether the release commits: the slider left its value at the press, or the puck left its start.
  bool moved() const;
};

// The fields whose preview needs a light copy of the project taken at the press.
bool wants_light(const Field& field);
// The fields that push live values at all, which the release clears again.
bool has_preview(const Field& field);

}  // namespace corvelin::app::inspector::live
