#pragma once
// Content digests of files, remembered by size and modification time so that an unchanged file costs one stat.

#include <filesystem>
#include <optional>
#include <string>

namespace corvelin::kit_style {

// The SHA-256 of the file's bytes as 64 lower-case hexadecimal digits; none when the file cannot be read.
std::optional<std::string> file_hash(const std::filesystem::path& path);

}  // namespace corvelin::kit_style
