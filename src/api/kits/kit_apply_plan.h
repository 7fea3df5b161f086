#pragma once
// The edit batch that makes a project look, caption and sound like a kit version, worked out from a
// snapshot without changing anything: commands, one line per change, the label and the kit link the project
// carries afterwards. Every part is compared with what the project has, so applying the same version twice
// gives an empty plan the second time. Also the per-project graphics token overrides the kit editor sets.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_version.h"
#include "core/commands/edit_command.h"
#include "core/json/json_value.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "core/params/param_value.h"
#include "core/result.h"

namespace corvelin::kits {

struct KitApplyPlan {
  std::vector<EditCommand> commands;
  std::string label;  // "Apply Kit {name}"
  std::vector<std::string> changes;
  KitRef kit;

  friend bool operator==(const KitApplyPlan&, const KitApplyPlan&) = default;
};

// Never fails.
KitApplyPlan apply_plan(const Project& project, const KitVersion& version, const std::string& settings_digest);

// Aspect, canvas style, camera bubble and screen placement, default layout; the lines go to `changes`.
std::vector<EditCommand> placed_look_commands(const Project& project, const KitLook& look,
                                              std::vector<std::string>& changes);

// The caption clips' font tag following the kit's "type.captions" token (or dropped without one).
std::vector<EditCommand> caption_font_commands(const Project& project, const std::map<std::string, ParamValue>& tokens,
                                               std::vector<std::string>& changes);

struct GraphicsOverridePlan {
  std::string label;  // empty with no commands: nothing to change
  std::vector<EditCommand> commands;

  friend bool operator==(const GraphicsOverridePlan&, const GraphicsOverridePlan&) = default;
};

// Sets (a value) or clears (none) one graphics token for this project only, over its kit.
Result<GraphicsOverridePlan, ServiceError> graphics_override_plan(const Project& project, std::string_view name,
                                                                  const std::optional<ParamValue>& value);

// updateProject with the merge patch {"metadata": {key: value}}; a null value removes the key.
EditCommand metadata_patch(std::string_view key, JSONValue value);

// The project with each command run on it in turn; a command the project refuses is passed over.
Project with_commands_applied(const Project& project, const std::vector<EditCommand>& commands);

// The IDs of the caption clips (text clips with timed words), in track and clip order.
std::vector<std::string> caption_clips(const Project& project);

}  // namespace corvelin::kits
