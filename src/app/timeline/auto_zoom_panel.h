#pragma once
// The Auto Zoom popover's state around a plan of zooms at the recorded clicks: open or closed, the level
// and click sensitivity chosen, the plan made for them, the edit that adds its zooms and a one-line
// read-out.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/ops/timeline/auto_zoom_planner.h"
#include "app/timeline/edits.h"
#include "core/commands/edit_command.h"
#include "core/time/time.h"

namespace corvelin::app::timeline {

enum class ZoomSensitivity { low, medium, high };

// "low", "medium" or "high".
std::string_view sensitivity_word(ZoomSensitivity sensitivity);

struct PlannedZoom {
  Time start;
  Time duration;
  double x = 0.5;  // centre, as a share of the picture
  double y = 0.5;

  friend bool operator==(const PlannedZoom&, const PlannedZoom&) = default;
};

// What the panel reads of a plan: why it has nothing to do (if so), its commands and summary, the zooms
// it would add and its counts.
struct ZoomPlan {
  std::optional<std::string> refusal;
  std::vector<EditCommand> commands;
  std::string summary;
  std::vector<PlannedZoom> zooms;
  std::int64_t skipped = 0;  // not added because a zoom is there
  std::int64_t clicks = 0;
  std::int64_t nolog = 0;  // takes without a cursor log

  friend bool operator==(const ZoomPlan&, const ZoomPlan&) = default;
};

// What a cached plan was made for: the project's revision, the level and the sensitivity.
struct ZoomPlanKey {
  std::int64_t revision = 0;
  double level = 0;
  ZoomSensitivity sensitivity = ZoomSensitivity::medium;

  friend bool operator==(const ZoomPlanKey&, const ZoomPlanKey&) = default;
};

struct AutoZoomPanel {
  std::optional<ZoomPlan> plan;
  std::optional<ZoomPlanKey> key;  // of `plan`
  double level = 1.75;
  ZoomSensitivity sensitivity = ZoomSensitivity::medium;
  bool open = false;

  // Closes an open panel, dropping its plan; opens a closed one with the saved level (1.75 when none is
  // saved or it is not finite) and sensitivity (medium unless a known word is saved). The plan is then
  // computed by whoever holds the panel.
  void toggle(std::optional<double> saved_level, const std::optional<std::string>& saved_sensitivity);

  // "Auto Zoom" with the plan's commands, or the plan's refusal.
  static std::variant<Edit, std::string> edit(const ZoomPlan& plan);
  std::string describe() const;
};

// What the panel reads of the engine's plan: its refusal, commands and summary, the zooms and the counts.
ZoomPlan zoom_plan(const AutoZoomPlan& plan);
// The panel's choices as the planner's settings.
AutoZoomSettings zoom_settings(const AutoZoomPanel& panel);

namespace auto_zoom {

// "2×", "1.5×", "1.25×".
std::string level_label(double level);

}  // namespace auto_zoom

}  // namespace corvelin::app::timeline
