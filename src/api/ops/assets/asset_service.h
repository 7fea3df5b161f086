#pragma once
// The engine's asset service, between the asset library and the timeline: it opens the standard library with
// the folder and network the environment asks for, fetches an asset by ID with the fallbacks callers expect (the
// shared library rescanned, the built-in sounds catalogued, a font found online by its family), and plans placing
// a picture or clip as a background or B-roll. It only plans: the commands go back to the caller to apply.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "assets/library/placement.h"
#include "core/commands/edit_command.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class AssetLibrary;

namespace seams {
class AssetLibrary;
}

// What placing one asset, or a group of takes, plans.
struct PlacedAsset {
  std::vector<EditCommand> commands;
  std::string media_id;                // of the first take for a group
  std::string placed_as;               // "Background" or "B-roll"
  std::vector<std::string> media_ids;  // a group's takes; empty for one asset
  std::optional<std::string> clip_id;  // when a command names the clip made
  Time length;

  friend bool operator==(const PlacedAsset&, const PlacedAsset&) = default;
};

// Where the library placement's own commands put the clip.
struct PlacementPosition {
  Time at;
  std::optional<Time> duration;
  std::optional<InsertMode> mode;
  std::optional<StickerAnchor> anchor;
  std::optional<bool> pop;
};

struct AssetService {
  static constexpr std::string_view kOfflineVariable = "SV_ENGINE_ASSETS_OFFLINE";

  // The library at SV_ENGINE_ASSETS_ROOT (previews in its "previews") or the default root; offline, with keys in
  // memory, when SV_ENGINE_ASSETS_OFFLINE is exactly "1". In a test process CORVELIN_SERVICES_BASE, a loopback
  // base, puts every web provider below it (base + "/" + the provider's id); anything else logs one line.
  static Result<std::shared_ptr<AssetLibrary>, ServiceError> standard_library(
      const std::map<std::string, std::string>& environment);
  // The same, through the engine's seam, as the card sounds and the preset fonts reach it.
  static Result<std::shared_ptr<seams::AssetLibrary>, ServiceError> standard_library_seam(
      const std::map<std::string, std::string>& environment);
  static Result<Asset, ServiceError> fetched(const seams::AssetLibrary& library, const std::string& id);
  // For "fontsource:{family with dashes}": searches the font provider for the family; whether the library knows
  // the ID afterwards.
  static bool look_up_fontsource(const seams::AssetLibrary& library, const std::string& id);
  // The media commands of the placement and the media ID it plays as (none without a media item). A project
  // already holding the file under another ID keeps that ID.
  static std::pair<std::vector<EditCommand>, std::optional<std::string>> commands(AssetPlacement placement, bool place,
                                                                                  const Project& project,
                                                                                  const PlacementPosition& position);
  // A picture or clip as a background (at the bottom) or as B-roll.
  static Result<PlacedAsset, ServiceError> place_commands(const AssetPlacement& placement, bool as_broll, Time at,
                                                          std::optional<Time> length, std::optional<InsertMode> mode,
                                                          const Project& project);
  // Takes placed as one clip whose alternates are every take: the first take placed as above, every take's
  // media added.
  static Result<PlacedAsset, ServiceError> place_group_commands(const std::vector<AssetPlacement>& placements,
                                                                bool as_broll, Time at, std::optional<Time> length,
                                                                std::optional<InsertMode> mode, const Project& project);
};

namespace asset_service {

// The process's environment as name to value, read now.
std::map<std::string, std::string> process_environment();

// A clip the commands placed or changed, as the project after them holds it.
struct TouchedClip {
  std::string track_id;
  Clip clip;
  TrackKind kind = TrackKind::video;

  friend bool operator==(const TouchedClip&, const TouchedClip&) = default;
};

struct ProjectAfter {
  Project project;
  std::vector<AddTrackArgs> tracks;  // the tracks the commands made, as addTrack commands
  std::vector<TouchedClip> clips;
};

// The commands applied one by one to a copy; the first refusal is a badRequest with the edit's text.
Result<ProjectAfter, ServiceError> project_after(const Project& project, const std::vector<EditCommand>& commands);

}  // namespace asset_service

}  // namespace corvelin
