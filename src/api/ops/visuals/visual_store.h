#pragma once
// Where an HTML visual's composition lives: in the project folder under the clip's ID and the first 16 hex
// digits of the text's SHA-256, so the same text is stored once and a changed text lands beside the old file.
// A file is removed again only by the request that wrote it, when that request's edit is refused.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "api/errors/service_error.h"
#include "core/result.h"

namespace corvelin {

namespace project_folder {
class ProjectFolder;
}

namespace visuals {

struct Stored {
  std::string relative_path;                          // what the clip's parameters name
  std::optional<std::filesystem::path> written_path;  // when this call made the file

  // Removes the file this call wrote, and its folder when nothing else is left in it. Never fails.
  void discard() const;
};

// A clip ID that is not one plain path component is refused before anything is written.
Result<Stored, ServiceError> store(const project_folder::ProjectFolder& folder, std::string_view clip_id,
                                   std::string_view composition);

// The text given inline, or read from a file (absolute, or relative to the project folder): a regular file of at
// most 16 MiB holding UTF-8.
Result<std::string, ServiceError> composition_text(const std::optional<std::string>& html,
                                                   const std::optional<std::string>& file,
                                                   const project_folder::ProjectFolder& folder);

// A "badRequest" refusal with the message as it is.
ServiceError bad(std::string message);

}  // namespace visuals
}  // namespace corvelin
