#pragma once
// The project library: a plain folder of project packages ("<title>.scrivala" folders). Listing reads it one
// level deep, keeps the packages (hidden entries left out), and orders them newest first; the recents kept in
// the settings are checked against the disk the same way. Nothing here writes.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvelin::app {

struct Settings;

namespace library {

// The wall-clock time of a package folder's last change, to the nanosecond.
using ModifiedTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// One listed project package.
struct LibraryEntry {
  std::filesystem::path path;            // as found in the listed folder, or as stored in the recents
  std::string name;                      // package_name of the path
  std::optional<ModifiedTime> modified;  // none when the folder's metadata can't be read

  // Fills the three fields; never fails.
  static LibraryEntry of(const std::filesystem::path& path);

  friend bool operator==(const LibraryEntry&, const LibraryEntry&) = default;
};

// A project package: the extension is "scrivala" in any ASCII case, and the path is a folder (links
// followed).
bool is_package_folder(const std::filesystem::path& path);

// Dated entries first, newest first; equal times and undated entries by name, byte by byte. Stable, so
// entries equal under all three keep their order.
void sort_entries(std::vector<LibraryEntry>& entries);

// The packages directly in the folder, hidden ones left out, sorted; empty when the folder can't be read.
std::vector<LibraryEntry> list_packages(const std::filesystem::path& folder);

// The settings' recents that are still package folders, in the stored order.
std::vector<LibraryEntry> existing_recents(const Settings& settings);

}  // namespace library
}  // namespace corvelin::app
