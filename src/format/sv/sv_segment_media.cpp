/*
 * Ties a twin's media to the recorded segments of its package. segment_media indexes the package's
 * files by path and looks up each media item there, falling back on the segment number in the
 * item's id. Both sides of the path comparison go through standardized, so differences in spelling
 * such as "./" do not matter. uuid_for_engine_id stands apart and depends on the clip id alone.
 */
#include "format/sv/sv_segment_media.h"

#include <array>
#include <charconv>
#include <set>
#include <vector>

#include "core/hash/sha256.h"
#include "core/model/project.h"
#include "format/sv/sv_package.h"
#include "format/values/uuid.h"

namespace corvelin::format::sv_twin_reading {

std::string standardized(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    // Without a further slash the part runs to the end of the path; begin then becomes size + 1,
    // which ends the loop.
    const std::size_t slash = std::min(path.find('/', begin), path.size());
    const std::string_view part = path.substr(begin, slash - begin);
    begin = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && absolute) {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

std::optional<SVSegmentSource> sv_media(std::string_view media_id) {
  constexpr std::string_view prefix = "med_sv";
  if (!media_id.starts_with(prefix)) return std::nullopt;
  const std::string_view rest = media_id.substr(prefix.size());
  // When the rest is all digits this is npos, which leaves the source empty, and the id is refused
  // below.
  const std::size_t digits = rest.find_first_not_of("0123456789");
  const std::string_view number = rest.substr(0, digits);
  const std::string_view source = digits == std::string_view::npos ? std::string_view{} : rest.substr(digits);
  if (number.empty() || source.empty()) return std::nullopt;
  std::int64_t segment = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), segment);
  // Digits alone can still overflow 64 bits; from_chars reports that as an error and the id counts
  // as no segment's.
  if (ec != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  return SVSegmentSource{segment, std::string(source)};
}

std::map<std::string, SVSegmentSource> segment_media(const Project& project, const SVPackage& package) {
  std::map<std::string, SVSegmentSource> by_path;
  std::set<std::int64_t> segments;
  for (const RecordingSegment& segment : package.manifest.segments) {
    segments.insert(segment.index);
    for (const auto& [source, path] : segment.files) {
      // If two segments list the same path, the later one in the manifest wins.
      if (!path.empty()) by_path.insert_or_assign(standardized(path), SVSegmentSource{segment.index, source});
    }
  }

  std::map<std::string, SVSegmentSource> out;
  for (const MediaItem& item : project.media) {
    // The leading "../" steps are dropped to get from the twin's form of the path to the one the
    // package lists.
    std::string_view path = item.path;
    while (path.starts_with("../")) path.remove_prefix(3);
    if (const auto found = by_path.find(standardized(path)); found != by_path.end()) {
      out.insert_or_assign(item.id, found->second);
      continue;
    }
    // By id only for media the twin does not keep beside the package: a "../" path names a package file.
    auto by_id = sv_media(item.id);
    // The id is trusted only if the package has that segment; an id naming segment 4 is ignored
    // when the manifest stops at 3.
    if (by_id && !item.path.starts_with("../") && segments.contains(by_id->segment))
      out.insert_or_assign(item.id, std::move(*by_id));
  }
  return out;
}

std::string uuid_for_engine_id(std::string_view clip_id) {
  constexpr std::string_view prefix = "clip_sv-";
  if (clip_id.size() > 7 && clip_id.starts_with(prefix)) {
    if (const auto uuid = Uuid::parse(clip_id.substr(prefix.size()))) return uuid->text();
  }
  // The prefix is part of the hashed text, so changing it would change each UUID derived this way.
  const Sha256Digest digest = Sha256::of("sv-engine-id:" + std::string(clip_id));
  std::array<std::uint8_t, 16> bytes{};
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  // Sets the UUID's version digit to 5 and, on the next line, its top two variant bits to 10: 0xC7
  // becomes 0x57, and 0xFF becomes 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Uuid::from_bytes(bytes).text();
}

}  // namespace corvelin::format::sv_twin_reading
