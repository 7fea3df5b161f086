/*
 * Turns the bytes of a project file into a project at the newest schema, paired with the revision
 * stored beside it. Reading, decoding and migrating run in that order, and the first one to fail
 * ends the load with a ServiceError.
 */
#include "api/session/project_load.h"

#include "api/errors/decoding_error_text.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"

namespace corvelin::project_session {

Result<std::pair<Project, std::int64_t>, ServiceError> load(const std::filesystem::path& file) {
  const auto bytes = read_whole_file(file);
  if (!bytes) return unexpected(ServiceError::from(bytes.error()));
  auto envelope = ProjectFile::decode(*bytes);
  if (!envelope) {
    const std::string name = file.filename().string();
    // The bytes are parsed again only after decoding has failed, to tell text that is not JSON
    // from JSON of the wrong shape, such as "[]", which gets the decoder's own description.
    const std::string detail = parse_bytes(*bytes).has_value() ? decoding_error_text::describe(envelope.error())
                                                               : "The given data was not valid JSON.";
    std::string message = name + " couldn't be read: " + detail + (detail.ends_with('.') ? "" : ".");
    const auto backups = ProjectFile::backups(file);
    if (!backups.empty()) {
      // The backups folder is in the state folder beside the file: ".vantle", or ".state" inside a package.
      const std::string folder = backups.back().parent_path().lexically_relative(file.parent_path()).string();
      message += " The previous saves are in " + folder + "/ next to it; the newest is \"" +
                 backups.back().filename().string() + "\". Copy one over " + name + " to go back to it.";
    }
    return unexpected(ServiceError::create(ServiceErrorCode::invalid, std::move(message)));
  }
  // Only the project is moved out of the envelope, so its revision can still be read for the
  // returned pair.
  auto project = ProjectFile::migrate(std::move(envelope->project), ProjectFile::newest_schema_version);
  if (!project) return unexpected(ServiceError::from(std::move(project.error())));
  return std::pair{std::move(*project), envelope->revision};
}

}  // namespace corvelin::project_session
