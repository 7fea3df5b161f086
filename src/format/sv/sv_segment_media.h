#pragma once
// Which media items of a twin are recorded segments' files: by the path the package lists (the twin
// stores it "../"-relative), or else by the id the importer gave segment media. Beside it, the path form
// those comparisons use, the reading of segment media ids, and the stable UUID of any twin clip id in the
// earlier editor's terms.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin {
struct Project;
}

namespace corvelin::format {

struct SVPackage;

// The segment a media item records and the source it was recorded from.
struct SVSegmentSource {
  std::int64_t segment = 0;
  std::string source;

  friend bool operator==(const SVSegmentSource&, const SVSegmentSource&) = default;
};

namespace sv_twin_reading {

// Media id -> the segment and source whose file it is. Media of no segment are absent.
std::map<std::string, SVSegmentSource> segment_media(const Project& project, const SVPackage& package);

// The lexical form in which paths are compared here: "." and empty parts dropped; ".." removes the part
// before it in an absolute path (never climbing above the root) and stays in a relative one.
std::string standardized(std::string_view path);

// The segment and source of a media id of the form "med_sv" + digits + source: "med_sv03camera".
std::optional<SVSegmentSource> sv_media(std::string_view media_id);

// The earlier editor's UUID of a twin clip: the UUID of a "clip_sv-" id, else a name-based (version 5
// form) UUID of the id, always the same for the same id.
std::string uuid_for_engine_id(std::string_view clip_id);

}  // namespace sv_twin_reading
}  // namespace corvelin::format
