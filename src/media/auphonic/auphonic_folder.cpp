#include "media/auphonic/auphonic_folder.h"

namespace corvelin {

std::optional<std::filesystem::path> AuphonicFolder::voice(std::string_view /*media_id*/,
                                                           const std::filesystem::path& /*source*/,
                                                           std::string_view /*preset*/) const {
  return std::nullopt;
}

}  // namespace corvelin
