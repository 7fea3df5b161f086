#pragma once
// Links to local files as the desktop hands them over and takes them: "file://", then the path with
// every byte outside the unreserved characters and "/" percent-encoded. The bytes travel as they are,
// so a file name that is not UTF-8 comes back with the same bytes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin::ui {

// The link of an absolute path.
std::string file_url(const std::filesystem::path& path);

// The path a file link names; none for another scheme, a host other than "localhost", a relative
// path, a broken escape or an escaped NUL. A query or fragment is not part of the path.
std::optional<std::filesystem::path> path_from_file_url(std::string_view url);

}  // namespace corvelin::ui
