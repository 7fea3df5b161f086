#pragma once
// The presentation time of every video frame of a media item, kept in the project's cache folder so that a
// long movie's sample table is read once per file version. A cache file is "frametimes/{key}.bin" of the
// cache folder: each time as a signed 64-bit little-endian count of flicks, nothing else.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/time/time.h"

namespace corvelin {
struct MediaItem;
}  // namespace corvelin
namespace corvelin::project_folder {
class ProjectFolder;
}  // namespace corvelin::project_folder

namespace corvelin::av::frame_times {

struct FrameTimes {
  // The item's frame times from its cache file, or read from the movie and saved; none when the movie has no
  // readable video or (without a fingerprint) its size and date can't be read.
  static std::optional<std::vector<Time>> read_item(const MediaItem& item, const project_folder::ProjectFolder& folder);
  // "v1-{fingerprint}", or without one "v1-{size}-{modified ms}-{djb2 of the stored path, hex}"; none when
  // the file's size and date are needed and can't be read.
  static std::optional<std::string> cache_key(const MediaItem& item, const std::filesystem::path& file);
  // A cache file's times; none when it can't be read, is empty, or its size isn't a multiple of 8.
  static std::optional<std::vector<Time>> load(const std::filesystem::path& path);
  // The first video track's presentation times, each on the 1/48,000 s grid.
  static std::optional<std::vector<Time>> read(const std::filesystem::path& file);
  // Writes a cache file whole, through a temporary file of its own; failures are ignored (the times are
  // read again next time).
  static void save(const std::vector<Time>& times, const std::filesystem::path& path);
};

}  // namespace corvelin::av::frame_times
