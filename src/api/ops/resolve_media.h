#pragma once
// The media items that references in a request name. Agents name media three ways: by its ID, by the ID
// of a clip that plays it, or by the path of its file (any spelling of it: the stored text, an absolute
// path, a path through a symbolic link).

#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/model/media_item.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct Project;

// One item per reference, in order. A reference that names nothing fails "notFound" with the commands that
// list and add media.
Result<std::vector<MediaItem>, ServiceError> resolve_media(EngineService& service,
                                                           const std::vector<std::string>& references,
                                                           const Project& project);

}  // namespace corvelin
