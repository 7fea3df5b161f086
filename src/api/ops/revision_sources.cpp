/*
 * Turns what a person typed, a revision number or a path, into a timeline to compare the live
 * project with. `timeline_source` is the way in: a number is looked up in the edit history and
 * then among the backups, and anything else goes to `source_at_path`, which also loads the backup
 * found. Where the history reaches back to the source, the result carries the records and clip
 * states leading from it to the live project. The code here only reads the session, the
 * coordinator and the files.
 */
#include "api/ops/revision_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/service/engine_service.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/files/twin_layout.h"
#include "core/history/clip_changes.h"
#include "core/history/history_chain.h"
#include "core/history/history_recorder.h"
#include "core/history/track_labels.h"
#include "core/project_store/project_file.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin::revision_sources {
namespace {

namespace fs = std::filesystem;

// `revision` is set on errors that should tell the caller where the project stands now; left out,
// the error carries none.
ServiceError error_of(ServiceErrorCode code, std::string message, std::optional<std::int64_t> revision = {}) {
  ServiceError error = ServiceError::create(code, std::move(message));
  error.revision = revision;
  return error;
}

// An optional sign, then one or more ASCII digits and nothing else, within 64 bits.
std::optional<std::int64_t> signed_integer(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Checked by hand because the sign is already off: without this, "+-5" would lose its plus and
  // be parsed as -5.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Read with the sign so that the most negative value still fits.
  const std::string signed_text = (negative ? "-" : "") + std::string(text);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  // Reached by values outside 64 bits: 9223372036854775808 gives none, while the same digits after
  // a minus fit.
  if (ec != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

// Just the four characters JSON allows between tokens, whatever the locale.
bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && json_space(text.back())) text.remove_suffix(1);
  return text;
}

// The folder's name alone, for use in messages, not a path to open.
std::string state_folder_name(EngineService& service) {
  return project_folder::path_text(service.session()->folder().support_folder().filename());
}

std::string file_name_of(const fs::path& path) { return last_path_component(project_folder::path_text(path)); }

// Explains a revision that neither the history nor a backup holds, and offers what can be compared
// instead.
std::string too_short_message(EngineService& service, std::int64_t wanted, std::int64_t oldest,
                              const std::vector<std::pair<fs::path, std::int64_t>>& backups) {
  const std::string state = state_folder_name(service);
  const fs::path project_file = service.session()->file_url();
  std::string message = fmt::format(
      "Revision {} is older than the edit history, which goes back to revision {} (the engine keeps it in "
      "{}/{}.history.jsonl from this version on, and older edits weren't recorded).",
      wanted, oldest, state, file_stem(project_folder::path_text(project_file.filename())));
  // A set, because several backups can share a revision and the message lists each once, in
  // ascending order.
  std::set<std::int64_t> below;
  for (const auto& backup : backups) {
    // Revisions from `oldest` on can be reached through the history, so only earlier ones are
    // worth suggesting.
    if (backup.second < oldest) below.insert(backup.second);
  }
  if (!below.empty()) {
    std::vector<std::int64_t> shown(below.begin(), below.end());
    // Keeps the eight highest: of twelve revisions the first four are dropped.
    if (shown.size() > 8) shown.erase(shown.begin(), shown.end() - 8);
    message += fmt::format(" Backups in {}/backups have revisions {}.", state, fmt::join(shown, ", "));
  }
  // A made-up export path goes through the same naming rule as real exports, so the example shows
  // the snapshot name the engine really uses.
  message += fmt::format(
      " Compare with one of those, a backup file, or an export's snapshot instead (every export writes its "
      "snapshot, {}, beside it): nimbrello diff --since \"exports/<name>.mp4\".",
      file_name_of(TwinLayout::snapshot_url("/<name>.mp4", project_file)));
  return message;
}

}  // namespace

// Works backwards from the last character, so the text may begin in the middle of the JSON. From
// `"revision": 42}` and a newline it takes off the brace, the digits, the colon and then the key.
// None when the revision isn't the last member of the outer object.
std::optional<std::int64_t> tail_revision(std::string_view tail) {
  std::string_view text = trim_end(tail);
  if (!text.ends_with('}')) return std::nullopt;
  text = trim_end(text.substr(0, text.size() - 1));
  std::size_t digits = 0;
  // A minus sign isn't taken, so a negative number fails at the colon check below.
  while (digits < text.size() && text[text.size() - 1 - digits] >= '0' && text[text.size() - 1 - digits] <= '9') {
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  const std::string_view number = text.substr(text.size() - digits);
  text = trim_end(text.substr(0, text.size() - digits));
  if (!text.ends_with(':')) return std::nullopt;
  text = trim_end(text.substr(0, text.size() - 1));
  // The quotes are part of the match, so a longer key that merely ends in the same word isn't
  // accepted.
  if (!text.ends_with("\"revision\"")) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

// Keeps the order in which the backups are listed. A backup that can't be opened, or whose tail
// shows no revision, is left out without an error.
std::vector<std::pair<fs::path, std::int64_t>> backup_revisions(EngineService& service) {
  constexpr off_t tail_bytes = 256;
  std::vector<std::pair<fs::path, std::int64_t>> out;
  for (const fs::path& backup : ProjectFile::backups(service.session()->file_url())) {
    // Only the tail is read: a project keeps its revision last, and backups can be large. O_NONBLOCK keeps a
    // FIFO left in the folder from holding the open.
    const int fd = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat info {};
    std::string tail;
    // Asked of the open descriptor, so the check and the read concern the same file even if the
    // path changes meanwhile. Anything irregular leaves the tail empty, which yields no revision.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      // A file of 1000 bytes is read from offset 744, and one of up to 256 bytes from its start.
      const off_t from = info.st_size > tail_bytes ? info.st_size - tail_bytes : 0;
      tail.resize(static_cast<std::size_t>(info.st_size - from));
      const ssize_t got = ::pread(fd, tail.data(), tail.size(), from);
      // Cuts the buffer to what was read. Otherwise zero bytes left by a short read would follow
      // the closing brace and hide it.
      tail.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(fd);
    if (const std::optional<std::int64_t> revision = tail_revision(tail)) out.emplace_back(backup, *revision);
  }
  return out;
}

// Accepts a project file or an export; an export stands for the snapshot beside it, which is
// loaded in its place. The source is usable without a revision, but is tied to the history only
// when its clips prove to be on it.
Result<TimelineSource, ServiceError> source_at_path(EngineService& service, std::string_view text) {
  const project_folder::ProjectFolder& folder = service.session()->folder();
  fs::path path = project_folder::standardized(folder.url_for_user_path(text));
  const std::string state = state_folder_name(service);
  // Passed to the file checks so that they report failure instead of throwing; a path that can't
  // be examined then counts as absent where `exists` is asked.
  std::error_code ec;

  if (!TwinLayout::is_project_file(path)) {
    const fs::path snapshot = TwinLayout::snapshot_url(path, service.session()->file_url());
    if (fs::exists(snapshot, ec)) {
      path = snapshot;
    } else {
      // An export that is there but lacks a snapshot gets a different explanation from a path with
      // nothing at it.
      const std::string first = fs::exists(path, ec)
                                    ? fmt::format(
                                          "{} has no snapshot beside it ({}), which the engine writes with every "
                                          "export.",
                                          file_name_of(path), file_name_of(snapshot))
                                    : fmt::format("There's no file at {}.", project_folder::path_text(path));
      return unexpected(error_of(ServiceErrorCode::notFound,
                                 fmt::format("{} Give a revision, a project file (a backup in {}/backups) or an "
                                             "export the engine made.",
                                             first, state)));
    }
  }
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) {
    return unexpected(
        error_of(ServiceErrorCode::notFound, fmt::format("There's no file at {}.", project_folder::path_text(path))));
  }
  // Anything but a regular file is refused unopened: a FIFO with a project's name would hold the request.
  if (!fs::is_regular_file(status)) {
    return unexpected(error_of(ServiceErrorCode::invalid, fmt::format("{} couldn't be read as a project: {}",
                                                                      file_name_of(path), "it isn't a regular file")));
  }
  auto loaded = ProjectFile::load(path);
  if (!loaded) {
    return unexpected(error_of(ServiceErrorCode::invalid, fmt::format("{} couldn't be read as a project: {}",
                                                                      file_name_of(path), loaded.error())));
  }
  const Project& file_project = loaded->first;
  const std::int64_t stored = loaded->second;

  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  // Refers into `snapshot`, which must outlive every use of it.
  const Project& live = *snapshot.project;

  // An export snapshot is recognised by its metadata, wherever the file lies, while a backup is
  // recognised by its folder.
  const bool is_export = file_project.metadata.contains("export.output");
  const std::string kind = is_export ? "the export snapshot"
                           : project_folder::path_text(path).find("/backups/") != std::string::npos
                               ? "the backup"
                               : "the project file";
  TimelineSource source;
  for (const Track* track : file_project.video_and_audio_tracks()) source.track_names.emplace(track->id, track->name);
  source.name = kind + " " + folder.path(path);
  source.clips = TimelineClips::from_project(file_project);
  // Both projects are given, so media that only one of them still has can be named too.
  source.media_names = clip_changes::media_names({&live, &file_project});

  // The history can lead back to this file only if it is the same project and no newer than the
  // live one: stored at 12 with the project at 15, the walk goes from 15 back to 12.
  if (!is_export && file_project.id == live.id && snapshot.revision >= stored) {
    const TimelineClips live_clips = TimelineClips::from_project(live);
    auto history = service.session()->history();
    auto walk = HistoryChain::walk(history->records(), live_clips, snapshot.revision, stored);
    // The front is the state at `stored`. Equal numbers don't prove equal timelines, so its clips
    // must match the file's; if not, the source stays a plain file with no revision or chain. The
    // comparison has to come before `clips` is moved.
    if (walk && !walk->clips.empty() && walk->clips.front().matches(source.clips)) {
      source.revision = stored;
      source.history = std::move(walk->records);
      source.chain = std::move(walk->clips);
      source.name += fmt::format(" (revision {})", stored);
    }
  }
  return source;
}

Result<TimelineSource, ServiceError> timeline_source(EngineService& service, std::string_view reference) {
  const std::string_view trimmed = trim_whitespace_and_newlines(reference);
  // "12", "+12" and "r12" all mean revision 12. "-3" is a number too and is refused below, not
  // tried as a path; a file whose name is all digits can be given as "./12".
  const std::optional<std::int64_t> wanted = signed_integer(trimmed.starts_with('r') ? trimmed.substr(1) : trimmed);
  if (!wanted) return source_at_path(service, trimmed);

  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const std::int64_t current = snapshot.revision;
  // This check and the next keep the walk within 0 and the current revision.
  if (*wanted > current) {
    return unexpected(error_of(
        ServiceErrorCode::badRequest,
        fmt::format("Revision {} is newer than the project, which is at revision {}.", *wanted, current), current));
  }
  if (*wanted < 0) return unexpected(error_of(ServiceErrorCode::badRequest, "Revisions start at 0."));

  std::map<std::string, std::string> names = clip_changes::media_names({snapshot.project.get()});
  const std::vector<HistoryRecord> records = service.session()->history()->records();
  auto walk = HistoryChain::walk(records, TimelineClips::from_project(*snapshot.project), current, *wanted);
  if (walk) {
    TimelineSource source;
    source.revision = *wanted;
    source.name = fmt::format("revision {}", *wanted);
    // Copied before the next lines move the walk's contents away; after the move there would be no
    // front to read.
    source.clips = walk->clips.front();
    source.history = std::move(walk->records);
    source.chain = std::move(walk->clips);
    source.media_names = std::move(names);
    return source;
  }
  // An edit that failed during the walk is reported as it is. Backups are tried only when the
  // history doesn't go back far enough.
  if (const auto* edit = std::get_if<HistoryChainError::Edit>(&walk.error().value)) {
    return unexpected(ServiceError::from(edit->error));
  }
  // With the edit error ruled out above, this is the alternative left; `std::get` would throw on
  // another one.
  const std::int64_t oldest = std::get<HistoryChainError::NotRecorded>(walk.error().value).revision;
  const auto backups = backup_revisions(service);
  // Searched from the end, so that among backups with the same revision the last one listed is
  // used.
  const auto found = std::find_if(backups.rbegin(), backups.rend(), [&](const auto& b) { return b.second == *wanted; });
  if (found == backups.rend()) {
    return unexpected(
        error_of(ServiceErrorCode::notFound, too_short_message(service, *wanted, oldest, backups), current));
  }
  TimelineSource source = TRY(source_at_path(service, project_folder::path_text(found->first)));
  // The backup's own tail gave this number, so it is set even if the file couldn't be tied to the
  // history; in that case the records and chain stay empty.
  source.revision = *wanted;
  source.name = fmt::format("revision {}, from the backup {}", *wanted, file_name_of(found->first));
  return source;
}

// Shortens the names built above: "revision 7, from the backup x" becomes "revision 7", and a
// file's name loses its kind, its folders and the revision in brackets.
std::string short_name(const TimelineSource& source) {
  if (source.name.starts_with("revision ")) {
    return source.revision ? fmt::format("revision {}", *source.revision) : source.name;
  }
  std::string_view name = source.name;
  // The folders go first, so a bracket in a folder's name can't cut the text before the file name
  // is reached.
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (const std::size_t paren = name.find(" ("); paren != std::string_view::npos) name = name.substr(0, paren);
  return std::string(name);
}

// Gives each track label its place from top to bottom: with two video tracks and one audio track,
// the second video track is 0, the first 1 and the audio 2.
std::map<std::string, int> track_display_order(const Project& project) {
  const std::map<std::string, std::string> labels = TrackLabels::of(project);
  std::map<std::string, int> order;
  const auto add = [&](const Track& track) {
    const auto label = labels.find(track.id);
    // The size before insertion is the next free place. A label already present keeps its earlier
    // place and uses up no number.
    order.emplace(label != labels.end() ? label->second : track.name, static_cast<int>(order.size()));
  };
  // Tests before decrementing, so the unsigned index stops at 0 and an empty list is skipped.
  for (std::size_t i = project.videoTracks.size(); i-- > 0;) add(project.videoTracks[i]);
  for (const Track& track : project.audioTracks) add(track);
  return order;
}

}  // namespace corvelin::revision_sources
