#pragma once
// The two built-in whooshes a new section card plays as it wipes in and out: whether the asset library can
// supply them, the media items and card sounds it makes of them, and those made ready for one project (gains
// set for its speech level, media it already holds reused, "addMedia" for the rest).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "core/commands/section_card_sound.h"
#include "core/model/media_item.h"
#include "core/result.h"

namespace corvelin {

struct EditCommand;
struct Project;

namespace project_folder {
class ProjectFolder;
}

namespace seams {
class AssetLibrary;
}

struct SectionCardSoundsResolved {
  SectionCardSound soundIn;
  SectionCardSound soundOut;
  std::vector<MediaItem> media;  // in, then out
  double level = -20.0;          // the speech level the gains are set for

  friend bool operator==(const SectionCardSoundsResolved&, const SectionCardSoundsResolved&) = default;
};

struct PreparedCardSounds {
  SectionCardSound soundIn;
  SectionCardSound soundOut;
  std::vector<EditCommand> addMedia;  // none, one or two
};

// Where a project places assets: its folder, its ID and its file.
struct AssetTarget {
  const project_folder::ProjectFolder& folder;
  std::string project_id;
  std::optional<std::string> project_file;
};

namespace sound_placement {

// One asset placed through the library: the media item that plays it with the asset's name, or none when
// the placement carries no media item.
Result<std::optional<std::pair<MediaItem, std::string>>, ServiceError> use_(const seams::AssetLibrary& library,
                                                                            const std::string& asset_id,
                                                                            const AssetTarget& target);

}  // namespace sound_placement

namespace section_card_sounds {

// The asset IDs of the wipe-in and wipe-out whooshes.
std::string in_asset_id();
std::string out_asset_id();

// Whether both whooshes can be had: the library plays each from a file that exists, or the built-in sounds
// folder is there.
bool available(const seams::AssetLibrary& library);
// Both whooshes placed through the library, or the first failure.
Result<SectionCardSoundsResolved, ServiceError> use_(const seams::AssetLibrary& library, const AssetTarget& target);
// The sounds made ready for `project`. Never fails.
PreparedCardSounds prepared(const SectionCardSoundsResolved& resolved, const Project& project);

}  // namespace section_card_sounds
}  // namespace corvelin
