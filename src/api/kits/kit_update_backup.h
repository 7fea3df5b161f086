#pragma once
// The project file saved aside before a kit update: a complete project file the ordinary loader reads
// back, in the "kit-updates" folder of the project's backups.

#include <cstdint>
#include <filesystem>

#include "api/errors/service_error.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin::kits {

// {state folder}/backups/kit-updates.
std::filesystem::path backup_folder(const std::filesystem::path& project_file);

// "{stem} {stamp} before kit v{n}.{ext}", or the same with " 2", " 3"... before the extension while a file of
// that name exists. The file is created exclusively, written whole and synced before this returns.
Result<std::filesystem::path, ServiceError> write_backup(const Project& project, std::int64_t revision,
                                                         const std::filesystem::path& project_file,
                                                         std::int64_t target_version, Date now = Date::now());

}  // namespace corvelin::kits
