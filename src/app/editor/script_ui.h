#pragma once
// The editor's state for the script vault panel: the text last carried between the vault and the editor box
// (so a text is never written back into the box it came from), a rename in progress, a delete waiting for the
// person's confirmation, the editor box itself, made on the panel's first draw and kept for good, and where the
// vault list is scrolled to.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/values/uuid.h"
#include "ui/core/entity.h"
#include "ui/core/subscription.h"
#include "ui/elements/scroll.h"
#include "ui/text_input/text_area.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::editor {

inline constexpr std::string_view kScriptBoxPlaceholder = "Write your script. A line of --- starts a new chapter.";

// Dropping it drops the field and ends its subscription.
struct ScriptRename {
  format::Uuid id;
  ui::Entity<ui::TextInput> field;
  std::vector<ui::Subscription> subscriptions;
};

struct ScriptUi {
  std::optional<std::string> synced_text;
  std::optional<ScriptRename> rename;
  std::optional<format::Uuid> pending_delete;
  std::optional<ui::Entity<ui::TextArea>> editor_box;
  std::optional<ui::Subscription> editor_box_subscription;
  ui::ScrollHandle list_scroll;  // the vault list's, so that only the rows in view are built
};

}  // namespace corvelin::app::editor
