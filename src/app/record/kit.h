#pragma once
// The brand kit the next take rolls on, and everything the recording room shows and does about it: the look
// drawn over the live preview, the line under the kit chip, the teleprompter's colours from the kit, the kit a
// starting take rolls on and the kit-apply request when that recording lands in a new project. The kit
// library's folder is watched, so a kit edited or added elsewhere shows without a restart.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "api/kits/kit_version.h"
#include "api/ops/kit_apply_ops.h"
#include "app/kit_editor/kit_rows.h"
#include "app/scripts/folder_watcher.h"
#include "core/kit/kit.h"
#include "core/look/layout.h"
#include "core/params/param_value.h"
#include "core/prompter/prompter_look.h"
#include "core/unbounded_channel.h"

namespace corvelin {
class KitLibrary;
struct Project;
}  // namespace corvelin

namespace corvelin::app::record {

using PrompterColours = ::corvelin::prompter::PrompterColours;

// The person's pick: nothing yet, the plain look, or a kit by name.
struct KitChoice {
  enum class Kind { none, plain, named };
  Kind kind = Kind::none;
  std::string name;  // for a named kit

  friend bool operator==(const KitChoice&, const KitChoice&) = default;
};

// The kit a take rolls on.
struct RolledKit {
  std::string id;
  std::string name;
  std::int64_t version = 0;
  bool from_project = false;

  friend bool operator==(const RolledKit&, const RolledKit&) = default;
};

namespace shown {
// A new project, nothing picked.
struct Plain {
  friend bool operator==(const Plain&, const Plain&) = default;
};
// A new project on the picked kit's newest version.
struct Chosen {
  KitVersion version;
  friend bool operator==(const Chosen&, const Chosen&) = default;
};
// A new project, but the picked kit couldn't be read (or there is no library).
struct Missing {
  std::string pick;
  friend bool operator==(const Missing&, const Missing&) = default;
};
// The open project, on its kit.
struct Project {
  KitRef kit;
  std::optional<KitVersion> pinned;   // the copy beside the project, when it reads
  std::optional<std::int64_t> newer;  // a newer version in the library
  friend bool operator==(const Project&, const Project&) = default;
};
// The open project, which has no kit.
struct ProjectPlain {
  friend bool operator==(const ProjectPlain&, const ProjectPlain&) = default;
};
}  // namespace shown

// What the room shows and will roll on.
struct Shown {
  std::variant<shown::Plain, shown::Chosen, shown::Missing, shown::Project, shown::ProjectPlain> value;

  // "plain", "chosen", "missing", "project", "project-plain".
  std::string_view kind() const;
  // The text under the chip.
  std::string line() const;
  // "{name} v{version}" of the kit shown, else "Plain".
  std::string title() const;
  // The kit a take started now rolls on.
  std::optional<RolledKit> rolled() const;

  friend bool operator==(const Shown&, const Shown&) = default;
};

namespace backdrop {
struct None {
  friend bool operator==(const None&, const None&) = default;
};
struct Solid {
  std::string colour;  // hex text
  friend bool operator==(const Solid&, const Solid&) = default;
};
struct Gradient {
  std::string from;  // hex texts
  std::string to;
  double angle = 0;
  friend bool operator==(const Gradient&, const Gradient&) = default;
};
struct Image {
  std::filesystem::path path;
  friend bool operator==(const Image&, const Image&) = default;
};
}  // namespace backdrop

using Backdrop = std::variant<backdrop::None, backdrop::Solid, backdrop::Gradient, backdrop::Image>;

// The preview look of one kit version.
struct RoomLook {
  std::optional<std::pair<std::string, double>> aspect;  // "16:9" and 16/9; none for the original shape
  std::string accent;
  std::string background;
  std::string surface;
  std::string text;
  std::string heading_font;
  std::string body_font;
  std::vector<std::filesystem::path> font_files;
  std::optional<std::filesystem::path> logo;  // the main logo, else the first
  Backdrop backdrop;
  LayoutBubble bubble;
  double padding = 0;        // 0 to 0.2
  double camera_radius = 0;  // 0 to 0.5
  double screen_radius = 0;  // 0 to 0.5
  Point screen_centre{0.5, 0.5};
  double screen_scale = 1.0;

  static RoomLook of(const KitVersion& version);

  friend bool operator==(const RoomLook&, const RoomLook&) = default;
};

// The watch on the kit library's folder: a signal for every change anywhere below it.
struct LibraryWatch {
  std::optional<ChannelReceiver<std::monostate>> receiver;
  std::optional<std::filesystem::path> folder;
  std::unique_ptr<scripts::FolderWatcher> watcher;
  // The folders under watch: the library folder and every sub-folder found so far when it is watched whole.
  std::set<std::filesystem::path> watched;
  bool whole = false;
  // The folder that could not be watched: it is not tried again, so its failure is said once.
  std::optional<std::filesystem::path> refused;

  // Watches the folder and everything in it, or, when it isn't a folder yet, its parent (for it to appear).
  void watch(const std::filesystem::path& path);
  // Takes every waiting signal without blocking; whether there was one. Sub-folders made since are watched.
  bool drain();

 private:
  // The watcher reports what changes directly inside a folder, so every folder below is watched too.
  void watch_below();
};

// The open project a take goes into, and the folder its kit paths are resolved against.
struct KitProject {
  const Project* project = nullptr;
  std::filesystem::path folder;
};

struct RoomKit {
  std::optional<RoomLook> look;
  std::optional<LibraryWatch> watch;
  std::optional<Shown> shown;            // none until the first re-read
  std::vector<kit_editor::KitRow> kits;  // the library's kits
  std::optional<RolledKit> rolled;       // the kit the take rolled on
  std::optional<std::string> landed;     // what the last landing said
  std::shared_ptr<KitLibrary> library;   // none when the kit library didn't open
  std::optional<std::string> drawn;      // what the stage last drew
  std::optional<std::string> key;        // the inputs of the last re-read
  KitChoice choice;
  std::uint64_t reads = 0;
  std::set<std::filesystem::path> loaded_fonts;  // handed to the text system already
  bool overlays = true;                          // the lower third and the logo on the preview

  // Re-reads what is shown when its inputs, the library's folder or its watch changed; whether what is
  // shown changed. `project` only when the take goes into the open project.
  bool follow(const std::optional<KitProject>& project, const std::optional<std::string>& project_kit_id,
              const KitLibrary* library);
  // The pick in force.
  std::optional<std::string> pick_with(const std::optional<std::string>& project_kit_id) const;
  // Fixes and returns the kit the starting take rolls on.
  std::optional<RolledKit> roll();
  // The room kit's line in the driver's dump.
  std::string describe() const;
};

// The pick a choice text makes: trimmed, "plain" is none, a blank one falls back to the project's kit.
std::optional<std::string> default_pick(const std::optional<std::string>& choice,
                                        const std::optional<std::string>& project_kit_id);
// What is shown for the open project (when the take goes into it), else for the pick.
Shown shown_for(const std::optional<KitProject>& project, const std::optional<std::string>& pick,
                const KitLibrary* library);
// A token's text: the kit's own value, else the built-in default; numbers and colours as text, other kinds "".
std::string token(const std::map<std::string, ParamValue>& tokens, std::string_view name);
// The teleprompter's colours from the look; none without a look or when its colours aren't hex colours.
std::optional<PrompterColours> prompter_colours(const RoomKit& kit);
// The kit apply that lands a rolled kit in the new project a recording opened.
KitApplyRequest landing_request(const RolledKit& rolled, const KitLibrary& library);

}  // namespace corvelin::app::record
