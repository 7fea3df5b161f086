#pragma once
// What the editor keeps of brand kits beside the open project: the watch for a newer version of the
// project's kit in the library, the kit update popover's state, and the texts around kit updates (the
// project chip's line and tooltip, the words for kit parts, the dump lines).
//
// The watch follows the project on every poll tick. Its quiet path only compares the project's kit link with
// the one last seen and takes the folder watcher's count of events; the library is read again only after
// the link changed or a file changed under the watched folder.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/kits/kit_library.h"
#include "api/ops/kit_update_ops.h"
#include "app/kit_editor/brands_ui.h"
#include "app/kit_editor/kit_editor.h"
#include "app/scripts/folder_watcher.h"
#include "core/kit/kit.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::kit_editor {

struct KitWatch {
  std::optional<std::int64_t> newer;   // the library's newest version of the kit, only while above the project's
  std::optional<KitLibrary> library;   // without one nothing newer is ever found
  std::optional<std::string> kit_key;  // the project's kit link as last seen
  std::optional<std::filesystem::path> folder;  // the folder being watched
  std::unique_ptr<scripts::FolderWatcher> watcher;
  // Events the watcher saw since the last tick; the tick takes them all at once.
  std::shared_ptr<std::atomic<std::uint64_t>> events;

  // The watch of the standard kit library (none when it can't be had).
  static KitWatch standard();

  // Follows the open project (none when no project is open); true when `newer` appeared, changed or went.
  // Writes a line on standard error when the folder can't be watched.
  bool follow(const Project* project);
};

// The parts' words joined with ", " ("colours and fonts (tokens), sounds (stings, bed, effects)"); a name
// that is no part stays as it is.
std::string part_words(const std::vector<std::string>& parts);
// " Changed: {}." and " Kept as you set it: {}.", each only when its list has parts: "" for none.
std::string updated_words(const std::vector<std::string>& changed, const std::vector<std::string>& kept);
// "· Kit {name} v{version}", with " · v{newer} available" while a newer version is known.
std::string chip_line(const KitRef& reference, bool has_newer, std::int64_t newer);
// The chip's tooltip: the kit, the last update to it and the newer version, a line each.
std::string chip_tip(const KitRef& reference, bool has_newer, std::int64_t newer);
// "none" for a project on no kit, else "\"{title}\" {id} newer {v|-} updated {from-v.. changed [..] kept [..]|-}".
std::string describe(const Project& project, bool has_newer, std::int64_t newer);

// The kit update popover under the project chip: shown while `open`; the plan of the update, or why there is
// none; the version the project is on and the one the plan moves it to.
struct KitUpdatePanel {
  bool open = false;
  std::optional<std::variant<std::string, KitUpdateResult>> outcome;
  std::int64_t from = 0;
  std::int64_t to = 0;

  // "closed", "open", "open refused [{message}]" or "open v{from}->v{to} changes [..] kept [..] dropped [..]".
  std::string describe() const;
};

}  // namespace corvelin::app::kit_editor
