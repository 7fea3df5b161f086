#pragma once
// Where an asset's files live under the library root: the asset's own folder (a safe, collision-free name for
// the provider's id), the address of each of its files, its waveform, a file's digest, and the two folder chores
// of normalising and rescanning. The asset library forwards to these with its root and catalogue.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "assets/asset.h"
#include "assets/asset_error.h"
#include "assets/normalise/audio_normaliser.h"
#include "core/result.h"

namespace corvelin {

class AssetCatalog;

// Which of an asset's files an address is asked for.
enum class AssetFileKind { original = 0, normalised = 1, thumbnail = 2, peaks = 3, meta = 4, loudness = 5 };

namespace library_folders {

// The provider's id unchanged when it is at most 60 bytes of ASCII letters, digits, "-", "." and "_" and doesn't
// begin with "."; otherwise its mapped, cut and trimmed form with "-" and 8 hexadecimal digits of its SHA-256.
std::string folder_name(std::string_view provider_id);
// root / provider / folder_name(provider_id).
std::filesystem::path folder_for(const std::filesystem::path& root, std::string_view provider,
                                 std::string_view provider_id);
// The folder's path relative to the root; "{} isn't inside the library at {}" when it is outside.
Result<std::string, AssetError> relative_folder(const std::filesystem::path& root, const std::filesystem::path& folder);

// The asset's folder: the recorded one under the root, else folder_for.
std::filesystem::path asset_folder(const std::filesystem::path& root, const Asset& asset);
// The address of one of the asset's files, which need not exist; none when the asset records no such file. A
// relative entry with a ".." component names nothing, so a damaged row never points outside the folder.
std::optional<std::filesystem::path> url(const std::filesystem::path& root, const Asset& asset, AssetFileKind kind);
// The normalised file's address when there is one, else the original's.
std::optional<std::filesystem::path> playable_url(const std::filesystem::path& root, const Asset& asset);
// The asset's peaks at 100 a second; none without a peaks file or when it can't be read.
std::optional<Waveform> waveform(const std::filesystem::path& root, const Asset& asset);

// The file's SHA-256 as 64 lower-case hexadecimal digits and its size, streamed through one 4 MiB buffer.
Result<std::pair<std::string, std::uint64_t>, std::error_code> sha256(const std::filesystem::path& file);
// Renames every entry of `from` into `to` (replacing what is there), then removes `from`. The first failed
// rename stops the move; what moved before it stays moved.
Result<void, std::error_code> move_contents(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes the folders of those assets the catalogue no longer holds; every other id is left alone.
void delete_folders(const std::filesystem::path& root, AssetCatalog& catalog, const std::vector<std::string>& ids);

}  // namespace library_folders
}  // namespace corvelin
