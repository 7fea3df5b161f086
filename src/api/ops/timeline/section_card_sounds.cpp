/*
 * Fetches the two whooshes of a section card through the asset library and fits them to a project.
 * use_() places both sounds and returns them with gains meant for one fixed speech level;
 * prepared() then takes that result, shifts the gains to the project's own speech level and points
 * each sound at media the project holds or is about to add. available() only looks, so it can be
 * asked before either of them.
 */
#include "api/ops/timeline/section_card_sounds.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "api/seams/asset_library.h"
#include "assets/providers/built_in_sounds_provider.h"
#include "core/commands/edit_command.h"
#include "core/editing/audio_levels.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"

namespace corvelin {
namespace section_card_sounds {
namespace {

struct Whoosh {
  std::string_view name;
  // In dB, and right only for the speech level that use_() records in `resolved.level`; change one
  // and the other has to follow.
  double gain;
  double offset;  // seconds
};
constexpr Whoosh kIn{"card-whoosh-in", -15.3, 0};
constexpr Whoosh kOut{"card-whoosh-out", -16.3, 0};

// Seconds on the 1/48,000 s grid, halves away from zero.
Time on_sample_grid(double seconds) {
  // One sample is 14,700 Time units, as a second is 705,600,000 of them: 0.5 s becomes 24,000
  // samples, or 352,800,000 units.
  return Time{saturating_mul(saturating_cast<std::int64_t>(std::round(seconds * 48'000.0)), std::int64_t{14'700})};
}

double tenths(double value) { return std::round(value * 10.0) / 10.0; }

}  // namespace
}  // namespace section_card_sounds

namespace sound_placement {

Result<std::optional<std::pair<MediaItem, std::string>>, ServiceError> use_(const seams::AssetLibrary& library,
                                                                            const std::string& asset_id,
                                                                            const AssetTarget& target) {
  AssetPlacement placed = TRY(library.use_(asset_id, target.folder, target.project_id, target.project_file));
  // A placement without media is a success with an empty value, not an error; use_() below is what
  // turns it into one.
  if (!placed.media) return std::optional<std::pair<MediaItem, std::string>>{};
  return std::optional<std::pair<MediaItem, std::string>>{std::pair{std::move(*placed.media), placed.asset.name}};
}

}  // namespace sound_placement

namespace section_card_sounds {

std::string in_asset_id() { return BuiltInSoundsProvider::asset_id(kIn.name); }
std::string out_asset_id() { return BuiltInSoundsProvider::asset_id(kOut.name); }

bool available(const seams::AssetLibrary& library) {
  for (const std::string& id : {in_asset_id(), out_asset_id()}) {
    bool playable = false;
    if (auto asset = library.asset(id); asset && asset->has_value()) {
      if (const auto url = library.playable_url(**asset)) {
        std::error_code failed;
        // The error_code overload reports a failed lookup as false instead of throwing.
        playable = std::filesystem::exists(*url, failed);
      }
    }
    // The folder stands in for either sound, so a missing file rules the whooshes out only when
    // the folder is missing too.
    if (!playable && !BuiltInSoundsProvider::folder()) return false;
  }
  return true;
}

Result<SectionCardSoundsResolved, ServiceError> use_(const seams::AssetLibrary& library, const AssetTarget& target) {
  SectionCardSoundsResolved resolved;
  for (const Whoosh& whoosh : {kIn, kOut}) {
    const std::string id = BuiltInSoundsProvider::asset_id(whoosh.name);
    if (auto fetched = library.built_in_asset(id); !fetched) {
      return unexpected(ServiceError::create(
          ServiceErrorCode::notFound,
          fmt::format("The section card whooshes ({}, {}) couldn't be added, so the cards are silent: {}",
                      in_asset_id(), out_asset_id(), fetched.error().message)));
    }
    auto placed = TRY(sound_placement::use_(library, id, target));
    if (!placed)
      return unexpected(ServiceError::create(ServiceErrorCode::internalError, fmt::format("{} isn't a sound.", id)));
    // Reads the media ID before the item is moved into `resolved.media` below.
    SectionCardSound sound{placed->first.id, whoosh.gain, on_sample_grid(whoosh.offset)};
    (whoosh.name == kIn.name ? resolved.soundIn : resolved.soundOut) = std::move(sound);
    resolved.media.push_back(std::move(placed->first));
  }
  resolved.level = -20.0;
  return resolved;
}

PreparedCardSounds prepared(const SectionCardSoundsResolved& resolved, const Project& project) {
  PreparedCardSounds out{resolved.soundIn, resolved.soundOut, {}};
  const double speech = audio_levels::speech_level(project);
  // A gap under 0.05 dB leaves the gains as they are. Otherwise they shift with the speech: at
  // -23.0 the whoosh in goes from -15.3 to -18.3 and the whoosh out from -16.3 to -19.3.
  if (!(std::abs(speech - resolved.level) < 0.05)) {
    for (SectionCardSound* sound : {&out.soundIn, &out.soundOut})
      sound->gainDB = tenths(speech - resolved.level + sound->gainDB.value_or(-15.0));
  }
  for (const MediaItem& item : resolved.media) {
    std::string chosen = item.id;
    if (!project.media_item(item.id)) {
      // The same file may already be in the project under another ID; reusing that item avoids
      // adding the file twice.
      const auto same_file = std::find_if(project.media.begin(), project.media.end(),
                                          [&](const MediaItem& m) { return m.path == item.path; });
      if (same_file != project.media.end()) {
        chosen = same_file->id;
      } else {
        out.addMedia.emplace_back(AddMediaArgs{item});
      }
    }
    for (SectionCardSound* sound : {&out.soundIn, &out.soundOut})
      if (sound->mediaID == item.id) sound->mediaID = chosen;
  }
  return out;
}

}  // namespace section_card_sounds
}  // namespace corvelin
