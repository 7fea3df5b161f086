#pragma once
// The checks that can refuse an archive run before anything is copied: the destination must be a folder
// outside the project, the archive needs a folder of its own there (named after the project's folder, or
// that name with " 2" up to " 999"), no archived copy of a project file may be open in the app, and the
// destination volume must have room. What can't be examined counts as free, as no archive, as not
// locked or as not measurable.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "api/archive/archive_plan.h"
#include "api/errors/service_error.h"
#include "core/files/disk.h"
#include "core/result.h"

namespace corvelin::archive_checks {

// The archive folder inside the (standardized) destination.
Result<std::filesystem::path, ServiceError> archive_folder(const std::filesystem::path& destination,
                                                           const project_folder::ProjectFolder& project_folder,
                                                           std::string_view real_project_folder,
                                                           std::string_view project_id);
// Whether the folder already holds an archive of the project: its manifest names it, or one of its
// project files has its ID.
bool is_archive(const std::filesystem::path& folder, std::string_view project_id);
// Refuses with "locked" when another process holds the lock of the archive's copy of an entry's file.
Result<void, ServiceError> check_open_copies(const std::filesystem::path& target_folder,
                                             const std::vector<ProjectEntry>& entries);
// Refuses with "invalid", naming the link, when a folder the run would place a file in (or one on the way to it
// from the target folder) is a symbolic link: the copies would land outside the folders of the project.
Result<void, ServiceError> check_own_folders(const Plan& plan);
// Refuses when the jobs whose sources lie on another volume need more than the volume of the target
// folder (or of its nearest existing parent) has free. A volume that reports no free space isn't checked.
Result<void, ServiceError> check_space(const Plan& plan,
                                       const disk::AvailableBytes& available = disk::available_bytes_function());

}  // namespace corvelin::archive_checks
