/*
 * Picks the user's data folder, with the environment lookup kept apart from the rule so that the
 * rule can be tested with plain values.
 */
#include "core/files/xdg_data_home.h"

#include <cstdlib>

namespace corvelin {

std::filesystem::path xdg_data_home(const std::filesystem::path& home) {
  const char* value = std::getenv("XDG_DATA_HOME");
  return xdg_data_home(home, value ? std::optional<std::string_view>(value) : std::nullopt);
}

std::filesystem::path xdg_data_home(const std::filesystem::path& home, std::optional<std::string_view> value) {
  // The emptiness test must come before front().
  if (value && !value->empty() && value->front() == '/') return std::filesystem::path(*value);
  return home / ".local" / "share";
}

}  // namespace corvelin
