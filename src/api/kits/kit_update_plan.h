#pragma once
// Moving a project from the kit version it was put on (the base) to a newer one (the target), worked out
// part by part against what the project has now: where the project still has the base's value it takes the
// target's, where the person changed a part by hand the project keeps its own, and where the target no
// longer sets a part the project keeps what it has. The plan changes nothing: it returns the edit batch,
// the kit link the batch stores, the label and the lines for the person.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/kits/kit_update_lines.h"
#include "api/kits/kit_version.h"
#include "core/commands/edit_command.h"
#include "core/kit/kit.h"
#include "core/look/layout.h"
#include "core/model/project.h"
#include "core/params/param_value.h"
#include "core/params/voice_chain.h"

namespace corvelin::kits {

struct KitUpdatePlan {
  std::vector<EditCommand> commands;  // the last one always stores `kit` under "nimbrello.kit"
  std::string label;                  // "Update Kit {name} to v{n}"
  std::vector<KitUpdateLine> changes;
  std::vector<KitUpdateLine> kept;
  std::vector<KitUpdateLine> dropped;
  KitRef kit;

  friend bool operator==(const KitUpdatePlan&, const KitUpdatePlan&) = default;
};

// Never fails: a sound file or reference frame that can't be read, a direction that can't be read and
// graphics overrides that can't be read each count as described where they are compared. Reads only the
// two versions' folders.
KitUpdatePlan update_plan(const Project& project, const KitVersion& base, const KitVersion& target,
                          const std::string& settings_digest);

// Both absent, or both present and equal in their normal form.
bool same_chain(const std::optional<VoiceChain>& a, const std::optional<VoiceChain>& b);
// Both absent, or the same preset and arrangement; the layout kind doesn't count.
bool same_layout(const std::optional<LayoutChoice>& a, const std::optional<LayoutChoice>& b);
// The map without its graphics.* tokens.
std::map<std::string, ParamValue> without_graphics(const std::map<std::string, ParamValue>& tokens);

}  // namespace corvelin::kits
