#pragma once
// Reading a project file for a session, with failures worded for the person who has to mend the file.

#include <cstdint>
#include <filesystem>
#include <utility>

#include "api/errors/service_error.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::project_session {

// The project, upgraded to the current schema, with the revision the file holds. A file that does not
// decode is "invalid", and the message names the newest backup to copy back when there is one; an
// unreadable file is "internalError" with the system's description.
Result<std::pair<Project, std::int64_t>, ServiceError> load(const std::filesystem::path& file);

}  // namespace corvelin::project_session
