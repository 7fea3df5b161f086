#pragma once
// Putting a Library item on the timeline: each function reads the project and answers with one labelled edit
// batch, by the user and expecting the revision the caller last saw, or with the sentence that refuses it. The
// caller applies the batch through the editor's edit dispatch; nothing here touches the live project. Placing
// a built-in sound or an overlay may copy its file into the project's folder first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/ops/graphics/graphics_ops.h"
#include "app/library_tabs/items.h"
#include "core/commands/edit_batch.h"
#include "core/commands/edit_command.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {
struct Project;
struct AssetPlacement;
class AssetLibrary;
namespace project_folder {
class ProjectFolder;
}
}  // namespace corvelin

namespace corvelin::app::library_tabs::place {

// Where an item goes: the track it was dropped on (none for the Place and Insert buttons), the time, and
// whether later material moves right (Insert) or the item is laid over what is there (Place).
struct DropSpot {
  std::optional<std::string> track;
  Time at;
  bool insert = false;

  friend bool operator==(const DropSpot&, const DropSpot&) = default;
};

// A title lasts 4 s; a file without a length of its own, and any still, 5 s.
inline constexpr Time kTitleLength{2'822'400'000};
inline constexpr Time kUnmeasuredLength{3'528'000'000};

// The batch that places the item: a take or a file, a title, a section card, a built-in or kit sound, an
// overlay. Templates and the kinds applied to what is selected are refused.
Result<EditBatch, std::string> place(const Item& item, const DropSpot& spot, const Project& project,
                                     const project_folder::ProjectFolder& folder, std::int64_t revision);

// The commands that put one file, or every file of a take, on the timeline: one placeMedia, after at most two
// addTrack (the picture's first).
std::vector<EditCommand> place_media(const std::vector<std::string>& media_ids, const DropSpot& spot,
                                     const Project& project, bool take);

// An asset of the library placed like a file: its media added unless the project has it, then placed.
Result<EditBatch, std::string> place_asset(const AssetPlacement& placement, const DropSpot& spot,
                                           const Project& project, std::int64_t revision);

// The process's one asset library, opened from the environment on the first call that succeeds; why it can't
// be opened otherwise (the next call tries again).
Result<std::shared_ptr<AssetLibrary>, std::string> asset_library();

// The commands that place a built-in overlay: its movie copied into the project's folder unless it is there
// already, its media added unless the project has it, a looping clip on an "Overlays" track filling the frame.
Result<std::vector<EditCommand>, std::string> overlay(std::string_view overlay_id, const DropSpot& spot,
                                                      const Project& project,
                                                      const project_folder::ProjectFolder& folder);

// The engine's addGraphic request for the template at the spot.
AddGraphicRequest template_request(std::string_view template_id, const DropSpot& spot, const Project& project,
                                   std::int64_t revision);

}  // namespace corvelin::app::library_tabs::place
