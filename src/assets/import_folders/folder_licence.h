#pragma once
// The small JSON file a folder of the user's own files carries to say where they come from and under which
// licence ("vantle-licence.json"). It is advisory: a missing, oversized or broken file is simply no licence.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/asset.h"
#include "core/json/json_codec.h"

namespace corvelin {

struct FolderLicence {
  static constexpr std::string_view kFileName = "vantle-licence.json";
  // Larger files are ignored as a whole, so a huge file never gets loaded.
  static constexpr std::size_t kMaxBytes = 1 << 20;

  std::string source = "Import folder";
  std::string licence = "Unknown licence";
  LicenceClass licence_class = LicenceClass::unknown;
  std::optional<std::string> url;  // a valid address, in the form url_from_string accepts
  std::optional<std::string> credit;
  std::optional<std::string> certificate;
  std::optional<AssetKind> kind;  // the kind every file under this licence should have
  std::optional<std::string> notes;

  // The folder's licence file, or none when it is missing or can't be read as one.
  static std::optional<FolderLicence> read(const std::filesystem::path& folder);
  // "none" without a licence; otherwise 16 lower-case hex digits of the SHA-256 of the pretty JSON form, so
  // layout, key order, unread keys and written-out defaults don't change it.
  static std::string signature(const std::optional<FolderLicence>& licence);

  friend bool operator==(const FolderLicence&, const FolderLicence&) = default;
};

// Reads stop at the first bad field; writes give "source", "licence" and "licenceClass" always and the other
// keys when present.
template <>
struct JsonCodec<FolderLicence> {
  static Result<FolderLicence, DecodeError> read(const Json& j);
  static Json write(const FolderLicence& licence);
};

}  // namespace corvelin
