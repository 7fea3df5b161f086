#pragma once
// The small settings file of one asset library root, "settings.json": the colour icons are delivered in, the
// preview cache's size budget and where the shared library folder is.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

struct AssetSettings {
  std::string icon_colour = "#FFFFFF";
  // Bytes; a negative value is kept as written and the preview cache reads it as no budget.
  std::int64_t preview_cache_limit = 2147483648;
  std::optional<std::string> shared_library;  // absent: the standard place

  // root/settings.json; the defaults when it is missing, unreadable, not JSON, or any field has the wrong type.
  static AssetSettings load(const std::filesystem::path& root);
  // Creates the root as needed and replaces root/settings.json atomically with the pretty form.
  static Result<void, std::error_code> save(const AssetSettings& settings, const std::filesystem::path& root);

  friend bool operator==(const AssetSettings&, const AssetSettings&) = default;
};

// "iconColour", "previewCacheLimit" and "sharedLibrary" (left out when absent; an empty text reads as absent).
template <>
struct JsonCodec<AssetSettings> {
  static Result<AssetSettings, DecodeError> read(const Json& j);
  static Json write(const AssetSettings& settings);
};

}  // namespace corvelin
