/*
 * Gives a movie's frame times from a cache file where one is valid, and from the movie itself
 * otherwise. read_item ties the steps together: it builds the key, tries load, falls back to read
 * and hands a successful result to save. load and save must agree on the byte layout, since the
 * files hold no header to tell one layout from another.
 */
#include "media/io/probe/frame_times.h"

#include <unistd.h>

#include <atomic>
#include <system_error>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/fingerprint.h"
#include "core/files/linked_state_folder.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/model/media_item.h"
#include "media/io/probe/probe.h"

namespace corvelin::av::frame_times {

namespace {

// Part of each key, so raising it makes existing cache files unreachable. Raise it when the layout
// or the meaning of the stored times changes.
constexpr int kFormatVersion = 1;

// The sum wraps modulo 2^64. For "a" it is 5381 * 33 + 97 = 177670, hex 2b606. The cast keeps
// bytes above 127 from being added as negative numbers where char is signed.
std::uint64_t djb2(std::string_view text) {
  std::uint64_t h = 5381;
  for (const char c : text) h = h * 33 + static_cast<unsigned char>(c);
  return h;
}

}  // namespace

// An empty fingerprint counts as none. With a fingerprint the file isn't touched; without one, the
// path's hash keeps apart files of equal size and date.
std::optional<std::string> FrameTimes::cache_key(const MediaItem& item, const std::filesystem::path& file) {
  if (item.fingerprint && !item.fingerprint->empty()) return fmt::format("v{}-{}", kFormatVersion, *item.fingerprint);
  const auto stat = fingerprint::FileStat::of(file);
  if (!stat) return std::nullopt;
  return fmt::format("v{}-{}-{}-{:x}", kFormatVersion, stat->size, stat->modified, djb2(item.path));
}

std::optional<std::vector<Time>> FrameTimes::read_item(const MediaItem& item,
                                                       const project_folder::ProjectFolder& folder) {
  const std::filesystem::path file = folder.url_for_path(item.path);
  const auto key = cache_key(item, file);
  if (!key) return std::nullopt;
  // Through a linked state folder the times are read afresh and kept nowhere.
  if (!refuse_linked_state_folder(folder.support_folder())) return read(file);
  const std::filesystem::path cached = folder.cache_folder() / "frametimes" / (*key + ".bin");
  // A missing or malformed cache file falls through to a fresh read, and the save below then
  // replaces it.
  if (auto times = load(cached)) return times;
  auto times = read(file);
  // Failures aren't cached: a movie without readable video is probed again on the next call.
  if (times) save(*times, cached);
  return times;
}

std::optional<std::vector<Time>> FrameTimes::load(const std::filesystem::path& path) {
  // Eight bytes a frame: a day of 240 frames a second stays below the cap.
  constexpr std::size_t kCap = std::size_t{256} << 20;
  const auto bytes = read_file_within(path, kCap);
  if (!bytes || bytes->empty() || bytes->size() % 8 != 0) return std::nullopt;
  std::vector<Time> times(bytes->size() / 8);
  for (std::size_t i = 0; i < times.size(); ++i) {
    std::uint64_t v = 0;
    // Goes from the highest byte down, so the little-endian file reads the same on a host of any
    // byte order.
    for (int b = 7; b >= 0; --b) v = v << 8 | static_cast<unsigned char>((*bytes)[8 * i + static_cast<std::size_t>(b)]);
    times[i] = Time{static_cast<std::int64_t>(v)};
  }
  return times;
}

std::optional<std::vector<Time>> FrameTimes::read(const std::filesystem::path& file) {
  const auto video = platform::video_presentation_times(file);
  // A scale of zero or less would make the division below meaningless.
  if (!video || !video->times || video->time_scale <= 0) return std::nullopt;
  std::vector<Time> times;
  times.reserve(video->times->size());
  // For example, tick 20 at scale 600 is 1/30 s, which is 23,520,000 flicks.
  for (const std::int64_t v : *video->times)
    times.push_back(Time::from_seconds(static_cast<double>(v) / video->time_scale));
  return times;
}

void FrameTimes::save(const std::vector<Time>& times, const std::filesystem::path& path) {
  std::string bytes(times.size() * 8, '\0');
  for (std::size_t i = 0; i < times.size(); ++i) {
    // Unsigned, so the shifts bring in zeros; -1 is written as eight 0xFF bytes, and load's cast
    // back restores it.
    const auto v = static_cast<std::uint64_t>(times[i].flicks);
    for (std::size_t b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<char>(v >> (8 * b));
  }
  std::error_code ignored;
  make_package_folders(path.parent_path(), ignored);
  // The counter keeps two threads saving one key from sharing a temporary file; write_atomically removes it
  // on any failure.
  static std::atomic<std::uint64_t> saves{0};
  // The temporary file sits beside its target, and the process id in its name keeps two processes
  // apart as the counter does threads.
  std::filesystem::path temporary = path;
  temporary += fmt::format(".tmp-{}-{}", ::getpid(), ++saves);
  (void)write_atomically(bytes, path, temporary);
}

}  // namespace corvelin::av::frame_times
