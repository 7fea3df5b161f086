/*
 * Keeps, for each kit, the list of projects that use it as JSON in the kit's folder. Reads go
 * through a memo shared by the whole process. Recording a use starts from that same list, swaps in
 * the new entry and writes the whole file again.
 */
#include "api/kits/kit_uses.h"

#include <algorithm>

#include "api/kits/kit_library.h"
#include "api/kits/kits.h"
#include "core/files/file_memo.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/time/date.h"

namespace corvelin {

Result<KitUse, DecodeError> JsonCodec<KitUse>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  KitUse use;
  use.project = TRY(o.get_or<std::string>("project", std::string()));
  use.path = TRY(o.req<std::string>("path"));
  use.version = TRY(o.req<std::int64_t>("version"));
  use.appliedAt = TRY(o.get_or<std::string>("appliedAt", std::string()));
  return use;
}

Json JsonCodec<KitUse>::write(const KitUse& use) {
  return Json::from(ObjOut()
                        .put("project", use.project)
                        .put("path", use.path)
                        .put("version", use.version)
                        .put("appliedAt", use.appliedAt));
}

std::string project_place(const std::filesystem::path& project_folder, const std::filesystem::path& project_file) {
  // The package wins because the project file's own path is only wanted when no package encloses
  // the folder.
  if (auto package = project_folder::ProjectFolder::create(project_folder).enclosing_package()) return *package;
  return project_folder::path_string(project_file);
}

std::vector<KitUse> KitLibrary::uses(std::string_view kit) const {
  // Read for every kit each time the kit list is drawn.
  static FileMemo<std::vector<KitUse>> memo(1024);
  // A file that can't be read, parsed or decoded gives an empty list, so a kit nobody has used yet
  // needs no special case.
  return memo.get(kit_folder(kit) / "uses.json", [](const std::filesystem::path& file) {
    auto bytes = read_whole_file(file);
    if (!bytes) return std::vector<KitUse>{};
    auto json = parse_bytes(*bytes);
    if (!json) return std::vector<KitUse>{};
    auto list = from_json<std::vector<KitUse>>(*json);
    return list ? std::move(*list) : std::vector<KitUse>{};
  });
}

Result<void, ServiceError> KitLibrary::record_use(std::string_view kit, std::int64_t version, std::string_view project,
                                                  std::string_view place) const {
  std::vector<KitUse> list = uses(kit);
  // Removing the old entry before appending keeps one per place and the newest last: after A, B
  // and A again the list is B, A.
  std::erase_if(list, [&](const KitUse& use) { return use.path == place; });
  list.push_back(KitUse{std::string(project), std::string(place), version, Date::now().iso8601()});
  return kits::write_json(kit_folder(kit) / "uses.json", to_json(list));
}

}  // namespace corvelin
