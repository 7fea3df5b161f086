/*
 * Reads the kit link from the project's metadata and builds the status on it, looking for a newer
 * version only when given a library and for the direction only when given a folder.
 */
#include "api/kits/kit_status.h"

#include "core/json/obj_out.h"

namespace corvelin {

std::optional<KitStatus> KitStatus::of(const Project& project, const KitLibrary* library,
                                       const std::optional<std::filesystem::path>& folder) {
  const auto link = KitRef::of(project.metadata);
  if (!link) return std::nullopt;
  KitStatus status;
  status.id = link->id;
  status.name = link->name;
  status.version = link->version;
  if (library) {
    if (const auto newer = kits::newer_version(project, *library)) status.newer = newer->second;
  }
  if (folder) status.direction = ProjectDirection::of(project, *folder);
  return status;
}

Json KitStatus::to_json() const {
  ObjOut out;
  out.put("id", id).put("name", name).put("version", version).put_opt("newer", newer);
  if (direction) out.put("direction", direction->to_json());
  return Json::from(std::move(out));
}

namespace kits {

std::optional<std::pair<KitRef, std::int64_t>> newer_version(const Project& project, const KitLibrary& library) {
  auto link = KitRef::of(project.metadata);
  if (!link) return std::nullopt;
  const auto manifest = library.manifest(link->id);
  // An equal or older library version is not news: a project on 5 with a library at 3 gets none.
  if (!manifest || manifest->version <= link->version) return std::nullopt;
  std::error_code error;
  // The kit's manifest can name a version whose folder is missing, and such a version must not be
  // offered. The error_code overload gives false where the other would throw.
  if (!std::filesystem::is_directory(library.version_folder(link->id, manifest->version), error)) return std::nullopt;
  return std::pair{std::move(*link), manifest->version};
}

}  // namespace kits
}  // namespace corvelin
