// A package a crash left behind, built in a temporary folder from the input: a sitting's manifest of any bytes
// and a movie cut at any byte, beside links that lead out of the package. Finding and recovering its sittings
// gives sittings or a message, never a crash, and never writes, seals or moves anything outside the package.
//
// The input: two bytes (little-endian) of manifest length, the manifest's bytes, then the movie's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "record/package/recovery.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything below the folder, bytes and link targets, to tell whether anything changed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string& entry = entries[it->path().lexically_relative(folder).native()];
    if (it->is_symlink()) {
      entry = "-> " + fs::read_symlink(it->path()).native();
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      entry.assign(std::istreambuf_iterator<char>(in), {});
    } else {
      entry = "/";
    }
  }
  return entries;
}

const fs::path& scratch() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "corvelin-recovery-fuzz-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  static const bool removed_at_exit = [] {
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)removed_at_exit;
  return folder;
}

constexpr std::string_view kProject = R"({
  "version": 3, "id": "AAAAAAAA-0000-4000-8000-000000000000", "title": "Fuzz",
  "createdAt": "2025-03-07T09:15:00.000Z", "modifiedAt": "2025-03-07T09:15:00.000Z", "createdWith": "fuzz",
  "state": "recording", "origin": "recording", "artifacts": {"backdrops": []},
  "recordings": [
    {"dir": "recordings/rec-001", "id": "AAAAAAAA-0000-4000-8000-000000000000", "startedAt": "2025-03-07T09:15:00.000Z"},
    {"dir": "recordings/rec-002", "id": "AAAAAAAA-0000-4000-8000-000000000000", "startedAt": "2025-03-07T09:15:00.000Z"},
    {"dir": "recordings/rec-003", "id": "AAAAAAAA-0000-4000-8000-000000000000", "startedAt": "2025-03-07T09:15:00.000Z"},
    {"dir": "../outside", "id": "AAAAAAAA-0000-4000-8000-000000000000", "startedAt": "2025-03-07T09:15:00.000Z"}
  ]
})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t manifest_size = std::min<std::size_t>(size - 2, data[0] | (std::size_t{data[1]} << 8));
  const std::string_view manifest(reinterpret_cast<const char*>(data) + 2, manifest_size);
  const std::string_view movie(reinterpret_cast<const char*>(data) + 2 + manifest_size, size - 2 - manifest_size);

  const fs::path outside = scratch() / "outside";
  const fs::path package = scratch() / "Fuzz.scrivala";
  std::error_code ignored;
  fs::remove_all(outside, ignored);
  fs::remove_all(package, ignored);

  // What lies outside: a sitting of its own with the same files, which nothing may touch.
  write(outside / "manifest.json", manifest);
  write(outside / "camera/seg-001.mov", movie);
  write(outside / "camera/seg-003.mov", movie);
  write(outside / "screen/seg-004.mov", movie);

  const fs::path sitting = package / "recordings/rec-001";
  write(package / "project.json", kProject);
  write(sitting / "manifest.json", manifest);
  write(sitting / "camera/seg-001.mov", movie);
  write(sitting / "screen/seg-001.mov", movie);
  write(sitting / "screen/seg-002.mov", movie.substr(0, movie.size() / 2));
  fs::create_symlink(outside / "camera/seg-003.mov", sitting / "camera/seg-003.mov", ignored);
  fs::create_directory_symlink(outside, package / "recordings/rec-002", ignored);
  // A sitting of the package whose movie folder leads outside.
  write(package / "recordings/rec-003/manifest.json", manifest);
  fs::create_directory_symlink(outside / "camera", package / "recordings/rec-003/camera", ignored);
  write(sitting / "screen/seg-0005.mov", "");

  const auto before = snapshot(outside);
  (void)corvelin::record::interrupted_sittings(package);
  (void)corvelin::record::recover_package(package, corvelin::Date{763'040'000});
  if (snapshot(outside) != before) std::abort();
  return 0;
}
