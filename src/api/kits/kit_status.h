#pragma once
// Where a project stands with its kit: the version it follows, a newer one the library has, and the
// direction it carries.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "api/kits/kit_description.h"
#include "api/kits/kit_library.h"
#include "core/json/json.h"
#include "core/kit/kit.h"
#include "core/model/project.h"

namespace corvelin {

struct KitStatus {
  std::string id;
  std::string name;
  std::int64_t version = 0;
  std::optional<std::int64_t> newer;  // only when the library's newest is newer
  std::optional<ProjectDirection> direction;

  // None when the project follows no kit.
  static std::optional<KitStatus> of(const Project& project, const KitLibrary* library,
                                     const std::optional<std::filesystem::path>& folder);
  // "id", "name", "version", and "newer" and "direction" when present (keys in byte order).
  Json to_json() const;

  friend bool operator==(const KitStatus&, const KitStatus&) = default;
};

namespace kits {

// The project's kit link and the library's newest version of that kit, when it is newer and its folder is
// there.
std::optional<std::pair<KitRef, std::int64_t>> newer_version(const Project& project, const KitLibrary& library);

}  // namespace kits
}  // namespace corvelin
