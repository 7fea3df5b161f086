#pragma once
// The user's data folder, where programs keep their own files: $XDG_DATA_HOME when it holds an absolute
// path, else home/.local/share (a relative or empty value is ignored, as the XDG base directory rules
// ask).

#include <filesystem>
#include <optional>
#include <string_view>

namespace corvelin {

// Reads XDG_DATA_HOME from the environment.
std::filesystem::path xdg_data_home(const std::filesystem::path& home);
// The same with the variable's value given (none when it is unset).
std::filesystem::path xdg_data_home(const std::filesystem::path& home, std::optional<std::string_view> value);

}  // namespace corvelin
