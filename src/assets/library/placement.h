#pragma once
// Using a library asset in a project: where its file goes in the project (copied into "assets/<kind>" under a
// name made of the asset's words and a short code, or referenced in the shared library), the media item that
// stands for it, the track and sound settings it starts with, and the edit commands that add and place it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"
#include "assets/asset_error.h"
#include "core/commands/edit_command.h"
#include "core/files/project_folder.h"
#include "core/model/audio_properties.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

struct Project;

struct AssetPlacement {
  Asset asset;
  std::optional<MediaItem> media;        // none for kinds that aren't media
  std::optional<AudioProperties> audio;  // the first clip's sound: music and sound effects only
  std::vector<std::string> files;        // every file placed or registered, in the project's form
  std::optional<std::string> track;      // the name of the track the asset goes on
  bool shared = false;                   // referenced in the shared library rather than copied
  MediaRole role = MediaRole::other;

  // Nothing without a media item; addMedia when the project lacks the item, then placeMedia of it.
  static std::vector<EditCommand> edit_commands(const AssetPlacement& placement, Time at, const Project& project,
                                                std::optional<Time> duration = std::nullopt,
                                                std::optional<InsertMode> mode = std::nullopt,
                                                std::optional<StickerAnchor> anchor = std::nullopt,
                                                std::optional<bool> pop = std::nullopt);

  friend bool operator==(const AssetPlacement&, const AssetPlacement&) = default;
};

namespace placement {

// What a kind of asset is in a project.
struct KindPlacement {
  std::optional<MediaKind> media;  // the media kind by default; none: no media item unless "mediaKind" says
  bool media_by_remote = true;     // whether "mediaKind" may give one (never for fonts and looks)
  MediaRole role = MediaRole::other;
  std::optional<std::string_view> track;
  std::optional<AudioProperties> audio;
};

KindPlacement kind_placement(AssetKind kind);

// 8 characters of "abcdefghijkmnpqrstuvwxyz23456789", one for each of the first 8 bytes of the text's SHA-256.
std::string short_code(std::string_view text);
// "med_" and the short code of the asset id: the same asset always gets the same media id.
std::string media_id(std::string_view asset_id);
// "<project folder>/assets/<kind word>", not created.
std::filesystem::path project_folder(AssetKind kind, const project_folder::ProjectFolder& project);
// The media item for the asset's file at `path` (the project's form), or none for kinds that aren't media.
std::optional<MediaItem> media_item(const Asset& asset, std::string path, MediaRole role);
// The frame rate of a "frameRate" text: whole rates and the three NTSC rates exact, others in thousandths.
// None for text that isn't a finite number above 0.
std::optional<FrameRate> frame_rate(std::string_view text);
// The name a copied file takes: the asset name's search tokens joined by "-" (at most 40 characters), "-" and
// the short code of the id, then "." and the lower-cased extension of `file`.
std::string file_name(const Asset& asset, const std::filesystem::path& file);

// Copies `source` into `folder` under `name`, or under "{stem} {n}.{ext}" ("{stem} {n}" without an
// extension, n from 2) when the name is taken by a different file; a byte-identical file already there is
// reused. The copy is written under a hidden name and takes its final name without replacing anything, so a
// failed copy leaves no partial file under that name and a planted symbolic link is never written through.
// The path is appended to `copied`; a failure leaves `copied` as it was.
Result<std::filesystem::path, AssetError> copy_into(const std::filesystem::path& folder,
                                                    std::vector<std::string>& copied,
                                                    const std::filesystem::path& source, std::string_view name);

// The names joined to the folder, keeping those that exist.
std::vector<std::filesystem::path> existing_extra_files(const std::filesystem::path& folder,
                                                        const std::vector<std::string>& names);
// Each path in the project's stored form.
std::vector<std::string> project_paths(const project_folder::ProjectFolder& project,
                                       const std::vector<std::string>& paths);

}  // namespace placement
}  // namespace corvelin
