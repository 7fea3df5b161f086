/*
 * Loads and saves project files, each a JSON object holding the project and its revision, and
 * keeps dated backups in a support folder beside them. Loading reads the bytes up to a size limit,
 * decodes them and migrates the project to the current schema. Saving follows links to the real
 * target, takes a lock, copies the present file to a backup when one is due, thins the backups and
 * replaces the target last, so a failed backup leaves the project file as it was. Backup names are
 * the only record of backup dates, which ties the naming, filtering, sorting and date parsing
 * together.
 */
#include "core/project_store/project_file.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/file_descriptor.h"
#include "core/files/linked_state_folder.h"
#include "core/files/local_clock.h"
#include "core/files/package_modes.h"
#include "core/files/path_lock.h"
#include "core/files/read_whole_file.h"
#include "core/files/resolving_symlinks.h"
#include "core/files/twin_layout.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/model/text_styles.h"
#include "core/project_store/backup_policy.h"
#include "core/project_store/project_journal.h"
#include "core/text/path_parts.h"
#include "core/theming/scene_presets.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

// A missing part and one that is not valid UTF-8 both give an empty string. Backup filtering
// relies on this: an empty name is too short to pass for a backup.
std::string valid_text_or_empty(const std::optional<fs::path>& part) {
  if (!part || !utf8::is_valid(part->native())) return {};
  return part->native();
}

// For a project with the stem film, the suffix ".undo.json" gives film.undo.json in the support
// folder.
fs::path sidecar(const fs::path& project_path, std::string_view suffix) {
  return ProjectFile::support_folder(project_path) / (ProjectFile::stem_text(project_path) + std::string(suffix));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The 19-byte stamp "YYYY-MM-DD HH.MM.SS": digits where digits go, the separators exactly.
bool has_stamp_shape(std::string_view stamp) {
  constexpr std::string_view shape = "dddd-dd-dd dd.dd.dd";
  if (stamp.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    // A d in the shape asks for a digit, and any other character must match itself.
    if (shape[i] == 'd' ? !is_digit(stamp[i]) : stamp[i] != shape[i]) return false;
  }
  return true;
}

// Does no checking, so the text must have passed has_stamp_shape first. "2025" builds up as 2, 20,
// 202, 2025.
int number_at(std::string_view text, std::size_t start, std::size_t length) {
  int value = 0;
  for (std::size_t i = start; i < start + length; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

std::string file_name_text(const fs::path& path) { return valid_text_or_empty(file_name_of(path)); }

IoError nul_in_path() { return IoError::other("The project's path contains a NUL byte."); }

std::string too_large() {
  // Shifting right by 20 bits divides by 1,048,576, turning bytes into whole MiB.
  return fmt::format("The project file is larger than {} MiB.", ProjectFile::max_file_bytes >> 20);
}

// The file a save replaces: a symbolic link at the project's path is followed to its end, so that the
// link stays a link and its target gets the new bytes.
Result<fs::path, IoError> link_end(const fs::path& path) {
  fs::path end = path;
  // The limit ends a cycle of links. A chain of 39 links still resolves, because the pass after
  // the last hop has to see that the end is no link.
  for (int hops = 0; hops < 40; ++hops) {
    if (!is_symbolic_link(end)) return end;
    std::error_code error;
    const fs::path next = fs::read_symlink(end, error);
    if (error) return unexpected(IoError::from(error));
    // A relative link counts from the folder holding the link, not from the working directory:
    // /a/film pointing to b/film leads to /a/b/film.
    end = next.is_absolute() ? next : parent_or_dot(end) / next;
  }
  return unexpected(IoError::from(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
}

// Removes a file, ignoring failure: thinning never fails a save.
void remove_quietly(const fs::path& path) { ::unlink(path.c_str()); }

}  // namespace

// Clears temporaries that interrupted writes left behind, beside the link's target and in the
// backups folder. The names must be built exactly as save_keeping builds them, or leftovers would
// go unfound. A link that can't be resolved or a refused support folder skips its part without an
// error.
void ProjectFile::remove_leftovers(const fs::path& project_path) {
  if (has_nul_byte(project_path)) return;
  if (Result<fs::path, IoError> target = link_end(project_path)) {
    remove_stale_temporaries(atomic_temporary_path(*target, "project"));
  }
  if (refuse_linked_state(project_path)) {
    remove_stale_temporaries(atomic_temporary_path(support_folder(project_path) / "backups" / "backup"));
  }
}

// Success means the support folder may be used, so callers read a false result as a refusal.
Result<void, IoError> ProjectFile::refuse_linked_state(const fs::path& project_path) {
  return refuse_linked_state_folder(support_folder(project_path));
}

std::string ProjectFile::encode(const Project& project, std::int64_t revision) {
  return to_pretty(Json::from(ObjOut().put("project", project).put("revision", revision)));
}

// Both keys are required, and the revision is read first, so an object lacking both fails on the
// revision. The project keeps its stored schema version here; load migrates it afterwards.
Result<Envelope, DecodeError> ProjectFile::decode(std::string_view bytes) {
  const Json json = TRY(parse_bytes(bytes));
  Obj o = TRY(Obj::of(json));
  Envelope envelope;
  envelope.revision = TRY(o.req<std::int64_t>("revision"));
  envelope.project = TRY(o.req<Project>("project"));
  return envelope;
}

Result<std::pair<Project, std::int64_t>, std::string> ProjectFile::load(const fs::path& path) {
  if (has_nul_byte(path)) return unexpected(nul_in_path().message);
  Result<std::string, std::error_code> bytes = read_file_within(path, max_file_bytes, LinkAtName::follow);
  if (!bytes) return unexpected(bytes.error() == std::errc::file_too_large ? too_large() : bytes.error().message());
  // Runs only once the file has been read, so a path that can't be read has nothing removed around
  // it. It comes before decoding, so a damaged project still gets its leftovers cleared.
  remove_leftovers(path);
  Result<Envelope, DecodeError> envelope = decode(*bytes);
  if (!envelope) return unexpected(envelope.error().to_string());
  Result<Project, EditError> project = migrate(std::move(envelope->project), newest_schema_version);
  if (!project) return unexpected(project.error().to_string());
  return std::pair<Project, std::int64_t>(std::move(*project), envelope->revision);
}

// Brings a project to the current schema. newest_accepted only sets where refusal begins; the
// version stamped at the end is newest_schema_version.
Result<Project, EditError> ProjectFile::migrate(Project project, std::int64_t newest_accepted) {
  if (project.schemaVersion > newest_accepted) {
    return unexpected(EditError::invalid(
        fmt::format("This project was saved by a newer version of the engine (schema {}).", project.schemaVersion)));
  }
  // Must run before the version is overwritten below, since the stored number decides whether the
  // old text styles need upgrading: 1 does, 2 does not.
  if (project.schemaVersion < 2) LegacyTextStyles::upgrade_project(project);
  scene_presets::adopt_recorded(project);
  project.schemaVersion = newest_schema_version;
  return project;
}

Result<void, IoError> ProjectFile::save(const Project& project, std::int64_t revision, const fs::path& path) {
  return save_keeping(project, revision, path, std::nullopt);
}

// Without a keep_count, backups are spaced out in time and thinned by BackupPolicy. With one, a
// backup is attempted at each save over an existing file and only that many of the newest stay.
Result<void, IoError> ProjectFile::save_keeping(const Project& project, std::int64_t revision, const fs::path& path,
                                                std::optional<std::size_t> keep_count) {
  return save_keeping(project, revision, path, keep_count, Date::now());
}

Result<void, IoError> ProjectFile::save_keeping(const Project& project, std::int64_t revision, const fs::path& path,
                                                std::optional<std::size_t> keep_count, Date now) {
  if (has_nul_byte(path)) return unexpected(nul_in_path());
  // Only the project's bytes go to the link's end. The lock, the support folder and the backup
  // names still come from the path as given, so the backups stay with the link.
  const fs::path target = TRY(link_end(path));
  const std::string text = encode(project, revision);
  PathLock lock(path);  // saves of one project file share a temporary name and thin the same folder
  const fs::path temporary = atomic_temporary_path(target, "project");
  remove_leftovers(path);

  struct stat existing {};
  // Used as it stands only when there is no file to replace; otherwise the existing file's mode
  // takes over below.
  mode_t mode = sidecar_mode(path, kDefaultFileMode);
  bool keep_mode = false;
  // With nothing at the target, as on a first save, there is nothing to back up and the whole
  // block is skipped.
  if (::stat(target.c_str(), &existing) == 0) {
    // A file too large for a project is not replaced: its backup could only be a copy cut short.
    if (static_cast<std::uintmax_t>(existing.st_size) > max_file_bytes) return unexpected(IoError::other(too_large()));
    // Keeps the permission, set-id and sticky bits and drops the file type bits that st_mode also
    // carries.
    mode = existing.st_mode & 07777;
    keep_mode = true;
    const fs::path folder = support_folder(path) / "backups";
    // Has to come before the folders are made, so that nothing is created behind a linked support
    // folder.
    TRY(refuse_linked_state(path));
    std::error_code error;
    make_package_folders(folder, error);
    if (error) return unexpected(IoError::from(error));
    const std::string stem = stem_text(path);
    const std::string extension = backup_extension(path);
    const fs::path backup_temporary = atomic_temporary_path(folder / "backup");

    bool make_backup = true;
    if (!keep_count) {
      const std::vector<fs::path> listed = backups(path);
      if (!listed.empty()) {
        // The list is sorted oldest first, so its last entry is the newest. If that one is too
        // recent, this save makes no backup and does no thinning either.
        const std::optional<Date> newest = backup_date(file_name_text(listed.back()), stem, extension);
        if (newest && now.seconds - newest->seconds < backup_spacing_seconds) make_backup = false;
      }
    }

    if (make_backup) {
      const fs::path backup = folder / fmt::format("{} {}.{}", stem, backup_stamp(now), extension);
      struct stat taken {};
      // Stamps go down to the second, so a second save within the same second finds the name taken
      // and keeps the earlier copy. lstat makes even a dangling link count as taken.
      if (::lstat(backup.c_str(), &taken) != 0) {
        // Written like the project file itself: a kill mid-copy must not leave a torn file that passes
        // for the newest backup.
        Result<std::string, std::error_code> old = read_file_within(target, max_file_bytes, LinkAtName::follow);
        // The size was checked above, but the file may have grown since, so the limit is applied
        // again while reading.
        if (!old && old.error() == std::errc::file_too_large) return unexpected(IoError::other(too_large()));
        if (!old) return unexpected(IoError::from(old.error()));
        Result<void, std::error_code> copied = write_atomically_with_mode(*old, backup, backup_temporary, mode);
        if (!copied) return unexpected(IoError::from(copied.error()));
      }

      // Listed again so that the backup just written is counted.
      std::vector<fs::path> listed = backups(path);
      if (keep_count) {
        // With 12 backups and a count of 10, the two oldest go. The comparison keeps the unsigned
        // subtraction from wrapping when there are fewer than the count, and a count of 0 removes
        // even the new backup.
        const std::size_t surplus = listed.size() > *keep_count ? listed.size() - *keep_count : 0;
        for (std::size_t i = 0; i < surplus; ++i) remove_quietly(listed[i]);
      } else {
        std::vector<Date> dates;
        dates.reserve(listed.size());
        // Listed names have already passed the check backup_date makes, so a date is expected. The
        // fallback would treat an undated file as brand new, which favours keeping it.
        for (const fs::path& p : listed) dates.push_back(backup_date(file_name_text(p), stem, extension).value_or(now));
        const std::set<std::size_t> kept = BackupPolicy::keep(dates, now);
        for (std::size_t i = 0; i < listed.size(); ++i) {
          if (!kept.contains(i)) remove_quietly(listed[i]);
        }
      }
    }
  }

  Result<void, std::error_code> written = keep_mode ? write_atomically_with_mode(text, target, temporary, mode)
                                                    : write_atomically(text, target, temporary, mode);
  if (!written) return unexpected(IoError::from(written.error()));
  return {};
}

// Returns this project's backups, oldest first. A refused, absent or unreadable folder gives an
// empty list and not an error, so a caller can't tell these from having no backups.
std::vector<fs::path> ProjectFile::backups(const fs::path& project_path) {
  std::vector<fs::path> paths;
  // A linked folder would list, and thinning then delete, files somewhere else.
  if (!refuse_linked_state(project_path)) return paths;
  std::error_code error;
  fs::directory_iterator it(support_folder(project_path) / "backups", error);
  if (error) return paths;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    paths.push_back(it->path());
  }
  filter_backups(paths, stem_text(project_path), backup_extension(project_path));
  // Stem and extension are the same in all names left, so only the stamp decides. Its fixed-width
  // fields run from year to second, which makes text order the order of the stamps.
  std::stable_sort(paths.begin(), paths.end(),
                   [](const fs::path& a, const fs::path& b) { return file_name_text(a) < file_name_text(b); });
  return paths;
}

void ProjectFile::filter_backups(std::vector<fs::path>& paths, std::string_view stem, std::string_view extension) {
  std::erase_if(paths, [&](const fs::path& p) { return !is_backup(file_name_text(p), stem, extension); });
}

bool ProjectFile::is_backup(std::string_view name, std::string_view stem, std::string_view extension) {
  const std::size_t prefix = stem.size() + 1;
  const std::size_t suffix = extension.size() + 1;
  // For film and vantle the length must be 5 + 19 + 7 = 31. The exact length keeps the indexing
  // below in bounds and stops backups of "film 2" from passing for those of "film".
  if (name.size() != prefix + 19 + suffix) return false;
  if (!name.starts_with(stem) || name[stem.size()] != ' ') return false;
  if (!name.ends_with(extension) || name[name.size() - suffix] != '.') return false;
  return has_stamp_shape(name.substr(prefix, 19));
}

// Reads the stamp as local time. Only the shape has been checked, so mktime carries over fields
// out of range: month 13 becomes January of the next year.
std::optional<Date> ProjectFile::backup_date(std::string_view name, std::string_view stem, std::string_view extension) {
  if (!is_backup(name, stem, extension)) return std::nullopt;
  const std::string_view stamp = name.substr(stem.size() + 1, 19);
  std::tm parts{};
  // std::tm counts years from 1900 and months from zero, so 2025-03 is stored as 125 and 2.
  parts.tm_year = number_at(stamp, 0, 4) - 1900;
  parts.tm_mon = number_at(stamp, 5, 2) - 1;
  parts.tm_mday = number_at(stamp, 8, 2);
  parts.tm_hour = number_at(stamp, 11, 2);
  parts.tm_min = number_at(stamp, 14, 2);
  parts.tm_sec = number_at(stamp, 17, 2);
  // A negative value lets mktime work out whether daylight saving time applied on that date.
  parts.tm_isdst = -1;
  const std::time_t unix_seconds = std::mktime(&parts);
  // Moves from the Unix epoch to the one Date uses, the reverse of the addition in bucket_of.
  return Date{static_cast<double>(unix_seconds) - Date::unix_offset};
}

// Never empty, because a backup's name needs an extension after its last dot; projects without a
// usable one get a fixed word.
std::string ProjectFile::backup_extension(const fs::path& project_path) {
  std::string extension = valid_text_or_empty(extension_of(project_path));
  return extension.empty() ? std::string("vantle") : extension;
}

std::string ProjectFile::stem_text(const fs::path& project_path) { return valid_text_or_empty(stem_of(project_path)); }

// The folder's name depends on the containing folder alone, so projects side by side share it and
// are told apart by their stems.
fs::path ProjectFile::support_folder(const fs::path& project_path) {
  const fs::path folder = parent_or_dot(project_path);
  return folder / TwinLayout::state_folder_name(folder);
}

fs::path ProjectFile::journal_url(const fs::path& project_path) { return sidecar(project_path, ".journal.jsonl"); }
fs::path ProjectFile::history_url(const fs::path& project_path) { return sidecar(project_path, ".history.jsonl"); }
fs::path ProjectFile::undo_history_url(const fs::path& project_path) { return sidecar(project_path, ".undo.json"); }
fs::path ProjectFile::review_url(const fs::path& project_path) { return sidecar(project_path, ".review.json"); }

// Derives a mode from the project file so that files beside it are no more open than it is.
// Masking with 0666 drops the execute bits: 0755 gives 0644. If the project file is absent, the
// package's own project file is tried, and the fallback comes last.
mode_t ProjectFile::sidecar_mode(const fs::path& project_path, mode_t fallback) {
  if (has_nul_byte(project_path)) return fallback;
  struct stat project {};
  if (::stat(project_path.c_str(), &project) == 0) return project.st_mode & 0666;
  const std::optional<fs::path> package = TwinLayout::package_of_twin(project_path);
  if (package && ::stat(TwinLayout::package_project_url(*package).c_str(), &project) == 0)
    return project.st_mode & 0666;
  return fallback;
}

// Empties the journal and removes the undo, review and history files, leaving backups alone. The
// linked-folder check comes first so that no deletion reaches through a link into another place.
void ProjectFile::forget_history(const fs::path& project_path) {
  if (has_nul_byte(project_path) || !refuse_linked_state(project_path)) return;
  ProjectJournal::for_project(project_path).truncate();
  remove_quietly(undo_history_url(project_path));
  remove_quietly(review_url(project_path));
  remove_quietly(history_url(project_path));
}

}  // namespace corvelin
