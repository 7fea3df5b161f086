#pragma once
// A fuzz target's own folder under the system's temporary folder, named after the target and the process, made
// on first use and removed when the run exits, so that repeated runs leave nothing behind.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

inline const std::filesystem::path& scratch_folder(std::string_view name) {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
  static const bool made = [] {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::atexit([] {
      std::error_code ignored_at_exit;
      std::filesystem::remove_all(folder, ignored_at_exit);
    });
    return true;
  }();
  (void)made;
  return folder;
}
