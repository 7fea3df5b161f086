#pragma once
// Sharing one kit version as one kit file: what would go into it (the plan, with each font's licence in
// words), writing it, and the small pieces the import shares (a version folder's contents, the files a
// version's records name, telling a kit file by its name).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_version.h"
#include "core/json/json.h"
#include "core/result.h"
#include "media/text/font_licence.h"

namespace corvelin {

class KitLibrary;

// export.json of a kit file.
struct KitExportManifest {
  std::string appVersion;
  std::string exportedAt;
  std::int64_t formatVersion = 1;
  std::string kit;
  std::string name;
  std::int64_t version = 0;

  friend bool operator==(const KitExportManifest&, const KitExportManifest&) = default;
};

template <>
struct JsonCodec<KitExportManifest> {
  static Result<KitExportManifest, DecodeError> read(const Json& j);
  static Json write(const KitExportManifest& m);
};

struct KitExportResult {
  std::string kit;
  std::string name;
  std::vector<std::int64_t> versions;
  std::string file_name;
  std::vector<text::FontLicence> fonts;
  std::vector<std::string> notes;
  std::optional<std::string> path;  // absent in a plan
  std::int64_t version = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;

  std::string readable_text() const;
  std::vector<std::string> font_lines() const;

  friend bool operator==(const KitExportResult&, const KitExportResult&) = default;
};

struct VersionContents {
  std::vector<std::string> files;  // relative names, "/" between parts, walk order
  std::vector<std::string> folders;
};

namespace kits {

inline constexpr std::string_view kit_file_extension = "nimbrellokit";

// What exporting the version (the newest when none) would write; refused when its records name files it lacks.
Result<KitExportResult, ServiceError> export_plan(const KitLibrary& library, std::string_view kit,
                                                  std::optional<std::int64_t> version);
// Writes the kit file through a hidden ".partial" file renamed into place; `destination` may be a folder.
Result<KitExportResult, ServiceError> export_kit(const KitLibrary& library, std::string_view kit,
                                                 std::optional<std::int64_t> version,
                                                 const std::filesystem::path& destination);

// Depth first, names sorted by bytes, names beginning with "." and anything but files and folders left out.
Result<VersionContents, ServiceError> version_contents(const std::filesystem::path& folder);
// The logo, every sound's file and a backdrop picture inside the kit, as the version's records name them.
std::vector<std::string> named_files(const KitManifest& manifest, const KitVersion& version);
// The backdrop picture's path when it lies outside the version.
std::optional<std::string> outside_backdrop(const KitVersion& version);
// One licence line's worth for each file of the version folder's fonts/.
std::vector<text::FontLicence> font_licences(const std::filesystem::path& version_folder);

bool is_kit_file(const std::filesystem::path& path);
std::string proposed_file_name(std::string_view kit_name, std::int64_t version);
// "12 KB" up to 999,999 bytes, "3.4 MB" from there.
std::string size_words(std::uint64_t bytes);
// The version text of the release identity compiled in, and of any such text.
std::string app_version();
std::string app_version_of(std::string_view identity);

}  // namespace kits

}  // namespace corvelin
