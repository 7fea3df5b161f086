#pragma once
// Where an HEVC movie with open groups of pictures has leading frames: frames that follow a sync sample in
// decoding order but are shown before it, and that a decoder starting at that sync sample cannot make. The
// map holds their presentation ranges, sorted by start, on the 1/48,000 s grid; the decoder and the
// composition look a clip's source start up in it by bisection.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/time/time_range.h"

namespace corvelin::av::leading_frames {

// One box of a byte range: its four type bytes as text (bad UTF-8 replaced) and its borrowed body.
struct Box {
  std::string kind;
  std::span<const std::uint8_t> body;
};

struct LeadingFrameMap {
  std::vector<TimeRange> ranges;  // sorted by start

  // The map of the movie file's first video track: none when the file can't be read, has no video track, or
  // that track is not HEVC or its tables don't add up; empty when no sync sample has leading frames. A
  // fragmented recording is read through its flat view.
  static std::optional<LeadingFrameMap> read(const std::filesystem::path& path);
  // The same from the body of a `moov` box.
  static std::optional<LeadingFrameMap> parse(std::span<const std::uint8_t> moov_body);
  // The boxes `bytes` consists of, stopping at the first one that does not fit.
  static std::vector<Box> boxes(std::span<const std::uint8_t> bytes);

  // The range holding `time` (start <= time < start + duration), found by bisection.
  const TimeRange* range_at(Time time) const;

  friend bool operator==(const LeadingFrameMap&, const LeadingFrameMap&) = default;
};

// The change stamp of a file for per-file caches: "{modified}|{size}", the modification time in seconds since
// 1970 in plain decimal digits (shortest form, no exponent, no fraction when whole) and the size in bytes.
// Unreadable metadata gives "0|0"; a missing modification time gives "0|{size}".
std::string file_stamp(const std::filesystem::path& path);
// The same stamp, none when the metadata can't be read.
std::optional<std::string> existing_file_stamp(const std::filesystem::path& path);

// The big-endian 64-bit value at `offset`, or 0 when its 8 bytes are not all inside `bytes`.
std::uint64_t read_u64(std::span<const std::uint8_t> bytes, std::size_t offset);

// The maps of files, kept for the process and read again when a file's stamp changes. The lock is never held
// while a file is read; two threads may read one file at once, and the later store wins.
class LeadingFrameCache {
 public:
  using Reader = std::function<std::optional<LeadingFrameMap>(const std::filesystem::path&)>;

  explicit LeadingFrameCache(Reader reader = &LeadingFrameMap::read) : reader_(std::move(reader)) {}
  static LeadingFrameCache& shared();

  std::optional<LeadingFrameMap> map(const std::filesystem::path& path);

 private:
  Reader reader_;
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::optional<LeadingFrameMap>>> entries_;
};

}  // namespace corvelin::av::leading_frames
