#pragma once
// For tests only: the small files and folders the archiver's tests lay out on disk.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace corvelin::archive_testing {

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder in the temporary folder, named for this process and the given word.
inline std::filesystem::path fresh_folder(std::string_view word) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("corvelin-" + std::string(word) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace corvelin::archive_testing
