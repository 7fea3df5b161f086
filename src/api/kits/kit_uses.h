#pragma once
// The projects a kit records as using it: uses.json in the kit's folder, oldest first, one entry per place.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/json/json_codec.h"

namespace corvelin {

struct KitUse {
  std::string project;  // the project's name when recorded
  std::string path;     // the place the project is recorded under
  std::int64_t version = 0;
  std::string appliedAt;  // ISO 8601 UTC, whole seconds

  friend bool operator==(const KitUse&, const KitUse&) = default;
};

// "path" and "version" required, "project" and "appliedAt" empty when missing; all written.
template <>
struct JsonCodec<KitUse> {
  static Result<KitUse, DecodeError> read(const Json& j);
  static Json write(const KitUse& use);
};

// The package folder's path text when the project folder sits directly inside a project package, else the
// project file's.
std::string project_place(const std::filesystem::path& project_folder, const std::filesystem::path& project_file);

}  // namespace corvelin
