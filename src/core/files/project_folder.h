#pragma once
// The path helpers every library uses to test, print and resolve paths. A path's text is its bytes read
// as UTF-8 (bad sequences become U+FFFD) without trailing "/", so one file has one text in JSON, keys,
// logs and messages.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace corvelin::project_folder {

// Whether the text is not empty and begins with "/".
bool is_absolute_text(std::string_view text);

// The path's bytes read as UTF-8, nothing trimmed: how messages show a path exactly as it was given.
std::string path_text(const std::filesystem::path& path);

// The path's text; a text longer than one byte loses every trailing "/" ("/" itself stays "/").
std::string path_string(const std::filesystem::path& path);

// The text of the path made absolute with every symbolic link, "." and ".." resolved on disk, or the
// system's error (the path does not exist, access is denied...). Callers choose their own fallback.
Result<std::string, std::error_code> canonical(const std::filesystem::path& path);

}  // namespace corvelin::project_folder
