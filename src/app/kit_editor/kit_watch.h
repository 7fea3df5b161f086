#pragma once
// What the editor keeps of brand kits beside the open project: the watch for a newer version of the
// project's kit, the kit update sheet, and the Brands tab with the kit editor's state. Until the watch is
// built, nothing is watched.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "api/ops/kit_update_ops.h"
#include "app/kit_editor/brands_ui.h"
#include "app/kit_editor/kit_editor.h"

namespace corvelin {
class KitLibrary;
}

namespace corvelin::app::kit_editor {

struct KitWatch {
  std::optional<std::int64_t> newest_seen;  // the newest version of the project's kit seen
};

// A newer version of the kit appeared since the last call: the version, when one is known.
struct KitChange {
  std::optional<std::int64_t> version;
};

// Watches the kit library for a newer version of the open project's kit (none without a project).
std::optional<KitChange> follow(KitWatch& watch, bool project_open);

// The kit update popover under the project chip: open while `shown`; what the last preview gave, an error
// message or the engine's answer.
struct KitUpdatePanel {
  bool shown = false;
  bool has_result = false;
  std::optional<std::variant<std::string, KitUpdateResult>> outcome;
};

}  // namespace corvelin::app::kit_editor
