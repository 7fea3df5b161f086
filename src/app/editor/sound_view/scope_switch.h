#pragma once
// One segment of the voice card's "Whole track" / "This clip" switch: a track item sharing the switch's
// width equally with its sibling, marked under its id, committing its on/off value for the switch's field
// when clicked (nothing while the switch is locked).

#include <array>
#include <string>

#include "app/editor/editor.h"
#include "app/inspector/field.h"
#include "app/inspector/panel.h"
#include "app/inspector/targets.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::sound_view {

// What every segment of one switch shares.
struct ScopeSwitch {
  inspector::Targets targets;
  inspector::Field field;
  bool locked = false;
};

// One segment as the voice card makes it: its element id, label, whether it shows selected, and the value
// a click on it commits.
struct ScopeSegment {
  std::string id;
  std::string label;
  bool selected = false;
  bool value = false;

  friend bool operator==(const ScopeSegment&, const ScopeSegment&) = default;
};

// "Whole track" ("toggle-{field}-track": selected while the toggle is off or mixed, commits off) and "This
// clip" ("toggle-{field}": selected while on, commits the opposite, so clicking it when selected goes back
// to the whole track).
std::array<ScopeSegment, 2> scope_segments(const inspector::Row::Toggle& toggle);

ui::Div scope_switch(Editor& e, const ScopeSwitch& scope, std::string id, std::string label, bool selected, bool value,
                     ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::sound_view
