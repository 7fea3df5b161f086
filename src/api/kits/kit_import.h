#pragma once
// Bringing the version a kit file carries into the library: unpacked into a hidden staging folder in the
// library folder, checked there, compared with what the library holds, and moved in whole with one rename
// that never replaces. The staging folder is gone when the import ends, whatever happened.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_export.h"
#include "core/files/disk.h"
#include "core/kit/kit.h"
#include "core/result.h"
#include "format/kit_zip/zip_reader.h"
#include "media/text/font_licence.h"

namespace corvelin {

class KitLibrary;

enum class KitImportOutcome { NewKit, NewVersion, AlreadyThere, LibraryNewer, Diverged };

struct KitImportResult {
  std::optional<std::int64_t> newest;  // the library kit's newest version before the import
  std::string kit;
  std::string name;
  std::string name_in_file;
  std::string path;
  std::vector<text::FontLicence> fonts;
  std::vector<std::string> projects;
  std::int64_t version = 0;
  KitImportOutcome outcome = KitImportOutcome::NewKit;

  std::string readable_text() const;

  friend bool operator==(const KitImportResult&, const KitImportResult&) = default;
};

namespace kits {

inline constexpr kit_zip::ZipLimits import_limits{10000, 1073741824, 2147483648};

Result<KitImportResult, ServiceError> import_kit(
    const KitLibrary& library, const std::filesystem::path& file, bool as_new,
    const disk::AvailableBytes& available = disk::available_bytes_function());
// Called by import_kit with the checked archive, its two manifests and the staging folder's path.
Result<KitImportResult, ServiceError> import_staged(const KitLibrary& library, const kit_zip::ZipReader& reader,
                                                    const KitExportManifest& exported, const KitManifest& manifest,
                                                    const std::filesystem::path& file,
                                                    const std::filesystem::path& staging, bool as_new,
                                                    const disk::AvailableBytes& available);
// The wanted name (trimmed; "Kit" for nothing) or the first "{name} ({n})" from 2 that no kit but `except` carries.
std::string import_name(const KitLibrary& library, std::string_view wanted, const std::optional<std::string>& except);
// "invalid": "{path} isn't a kit file this app can import: {reason}. Nothing was imported."
ServiceError refused(const std::filesystem::path& file, std::string_view reason);
// Equal for two versions holding the same files with the same bytes, the kit's name in kit.json and that
// file's layout left out.
Result<std::string, ServiceError> version_digest(const std::filesystem::path& folder);

}  // namespace kits

}  // namespace corvelin
