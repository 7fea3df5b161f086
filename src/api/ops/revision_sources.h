#pragma once
// The earlier states of a project that the engine compares with now: a revision on the edit history (or
// a backup with that revision when the history is too short), the project file, one of its backups, or the
// snapshot an export left beside its movie. Everything is read per call; nothing is cached or written.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "core/history/history_record.h"
#include "core/history/timeline_clips.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct Project;

struct TimelineSource {
  std::optional<std::int64_t> revision;  // when known
  std::string name;                      // how results and messages name the source
  // The records after the source's revision up to now, oldest first, and the clips at the source's revision
  // and after each record (one entry more); both present exactly when the source lies on the history.
  std::optional<std::vector<HistoryRecord>> history;
  std::optional<std::vector<TimelineClips>> chain;
  TimelineClips clips;
  std::map<std::string, std::string> media_names;
  std::map<std::string, std::string> track_names;  // of a source read from a file; empty otherwise

  friend bool operator==(const TimelineSource&, const TimelineSource&) = default;
};

namespace revision_sources {

// A revision ("12", "r12", "+12", spaces around) or, for any other text, a path (source_at_path). A revision
// the history does not reach falls back to the last backup, by file name, that has it.
Result<TimelineSource, ServiceError> timeline_source(EngineService& service, std::string_view reference);

// A project file, a backup or an exported movie (through its snapshot), resolved against the project's
// folder. Only regular files are read, within the project loader's size limit. A file of this project
// whose clips match a revision of the history is placed on it.
Result<TimelineSource, ServiceError> source_at_path(EngineService& service, std::string_view path);

// The backups of the project file, in file-name order, with the revision each one's tail records; a
// backup that cannot be read or has no revision at its end is left out.
std::vector<std::pair<std::filesystem::path, std::int64_t>> backup_revisions(EngineService& service);

// The revision at the very end of a project file's text: `"revision" : digits }`, white space allowed
// between the parts; none when the tail does not end that way.
std::optional<std::int64_t> tail_revision(std::string_view tail);

// "revision {}" for a source on the history, else the last path part of its name without a " (...)" tail.
std::string short_name(const TimelineSource& source);

// Track label (or name, without one) to display position: video tracks from the top one down, then the
// audio tracks in order.
std::map<std::string, int> track_display_order(const Project& project);

}  // namespace revision_sources

}  // namespace corvelin
