#pragma once
// Font files of the library: the faces a file holds, and registering files so that text can use them in this
// process.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "assets/files/thumbnailer.h"

namespace corvelin {
namespace fonts::platform {

// One face per face of the file, in file order; empty when the file holds no font.
std::vector<FontFace> faces(const std::filesystem::path& path);
// Registers each file for this process; a file registered before records nothing. The failures by path.
std::map<std::filesystem::path, std::string> register_files(const std::vector<std::filesystem::path>& paths);

}  // namespace fonts::platform

struct FontInstaller {
  static std::vector<FontFace> faces(const std::filesystem::path& path) { return fonts::platform::faces(path); }
};

}  // namespace corvelin
