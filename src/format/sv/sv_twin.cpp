/*
 * Manages the project kept inside a package: where its files are, the record of its last import,
 * the edits made since, and a copy put aside before replacement. The import record supplies a
 * revision, and edits after it are gathered from the history log first and the journal second,
 * then checked against the project's current revision for gaps. Reading the record, writing it and
 * setting the twin aside first refuse a linked state folder. What is on disk is the only shared
 * state, since the object itself holds just the package path.
 */
#include "format/sv/sv_twin.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

#include "core/coordinator/project_coordinator.h"
#include "core/files/atomic_write.h"
#include "core/files/file_descriptor.h"
#include "core/files/linked_state_folder.h"
#include "core/files/package_modes.h"
#include "core/files/read_whole_file.h"
#include "core/files/twin_layout.h"
#include "core/history/history_log.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/project_store/project_file.h"
#include "core/project_store/project_journal.h"
#include "format/package/package_layout.h"

namespace corvelin::format {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnknownAuthor = "unknown";

}  // namespace

SVTwinImportRecord SVTwinImportRecord::create(std::int64_t revision, std::string source_hash,
                                              std::int64_t importer_version, std::optional<std::string> aspect) {
  return SVTwinImportRecord{.revision = revision,
                            .source_hash = std::move(source_hash),
                            .importer_version = importer_version,
                            .imported_at = Date::now(),
                            .aspect = std::move(aspect)};
}

Result<SVTwinImportRecord, DecodeError> SVTwinImportRecord::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  SVTwinImportRecord r;
  r.revision = TRY(o.req<std::int64_t>("revision"));
  r.source_hash = TRY(o.req<std::string>("sourceHash"));
  r.importer_version = TRY(o.req<std::int64_t>("importerVersion"));
  // The value is fetched raw because the date has its own parser. A missing key and an unreadable
  // date must both name "importedAt" in their error, so the key is added by hand in either case.
  const Json* imported_at = o.raw("importedAt");
  if (!imported_at) return unexpected(DecodeError::create("no value for key \"importedAt\"").at("importedAt"));
  r.imported_at = TRY(
      Date::from_iso_json(*imported_at).transform_error([](DecodeError e) { return std::move(e).at("importedAt"); }));
  r.aspect = TRY(o.opt<std::string>("aspect"));
  return r;
}

Json SVTwinImportRecord::to_json() const {
  return Json::from(ObjOut()
                        .put("revision", revision)
                        .put("sourceHash", source_hash)
                        .put("importerVersion", importer_version)
                        .put_json("importedAt", imported_at.to_iso_json())
                        .put_opt("aspect", aspect));
}

SVTwin SVTwin::create(const fs::path& package) { return SVTwin{standardized(package)}; }

fs::path SVTwin::folder() const { return project_url().parent_path(); }
fs::path SVTwin::project_url() const { return TwinLayout::project_url_in_package(package_url); }
fs::path SVTwin::support_folder() const { return ProjectFile::support_folder(project_url()); }
fs::path SVTwin::record_url() const { return support_folder() / "sv-import.json"; }

bool SVTwin::exists() const {
  std::error_code error;
  // The overload with an error code does not throw; a lookup that fails reads as no twin.
  return fs::exists(project_url(), error);
}

// Every failure gives the same empty result, which edits_since_import() takes to mean that the
// twin may hold someone's work. Reading is capped by max_record_bytes.
std::optional<SVTwinImportRecord> SVTwin::read_record() const {
  if (!refuse_linked_state_folder(support_folder())) return std::nullopt;
  auto bytes = read_file_within(record_url(), max_record_bytes);
  if (!bytes) return std::nullopt;
  auto json = parse_bytes(*bytes);
  if (!json) return std::nullopt;
  auto record = SVTwinImportRecord::from_json(*json);
  if (!record) return std::nullopt;
  return std::move(record).value();
}

Result<void, IoError> SVTwin::write(const SVTwinImportRecord& record) const {
  // This comes before the folders are made, so that nothing is created or written through a link.
  TRY(refuse_linked_state_folder(support_folder()));
  std::error_code error;
  make_package_folders(support_folder(), error);
  if (error) return unexpected(IoError::from(error));
  auto written = write_atomically(to_string_escaping_slashes(record.to_json(), true), record_url(),
                                  ProjectFile::sidecar_mode(project_url(), kDefaultFileMode));
  if (!written) return unexpected(IoError::from(written.error()));
  return {};
}

// Merges two logs that may describe the same revision. The history is read first and wins; the
// journal fills in revisions the history lacks, and what neither describes becomes one catch-all
// edit.
std::vector<SVTwinForeignEdit> SVTwin::edits(std::int64_t revision) const {
  if (!exists()) return {};
  const fs::path project = project_url();
  auto loaded = ProjectFile::load(project);
  // A project that does not load has no known revision. Taking the largest number makes the gap
  // check below report undescribed changes instead of an untouched twin.
  const std::int64_t current = loaded ? loaded->second : std::numeric_limits<std::int64_t>::max();

  std::set<std::int64_t> described;
  std::vector<SVTwinForeignEdit> list;
  for (HistoryRecord& record : EditHistoryLog::create(ProjectFile::history_url(project)).records()) {
    if (record.revision <= revision) continue;
    // Noted before the author is looked at, so the system's own revisions count as described and
    // do not show up as a gap.
    described.insert(record.revision);
    // A record of this kind is listed with an unknown author whatever author it carries.
    if (record.kind == HistoryRecordKind::opened)
      list.push_back({std::move(record.label), std::string(kUnknownAuthor), record.revision});
    else if (record.author != ProjectCoordinator::background_author)
      list.push_back({std::move(record.label), std::move(record.author), record.revision});
  }
  for (JournalEntry& entry : ProjectJournal::create(ProjectFile::journal_url(project)).entries_after(revision)) {
    // The insertion fails for a revision already described, which skips journal entries that the
    // history or an earlier entry covers. It also marks background entries before they are passed
    // over.
    if (!described.insert(entry.revision).second) continue;
    if (entry.batch && entry.batch->author == ProjectCoordinator::background_author) continue;
    if (entry.batch)
      list.push_back({std::move(entry.batch->label), std::move(entry.batch->author), entry.revision});
    else
      list.push_back({entry.reason.value_or("Reload"), std::string(kUnknownAuthor), entry.revision});
  }

  // Counting the described revisions in (revision, current] tells whether one is missing without
  // walking a range that may span the whole 64-bit scale.
  if (revision < current) {
    // With revision 4, current 7 and described revisions 5 and 7, the count is 2 where 3 are
    // needed, so one edit is added at 7. The subtraction is done in 128 bits because a negative
    // revision taken from the largest one would overflow 64.
    const auto count = std::distance(described.upper_bound(revision), described.upper_bound(current));
    if (static_cast<__int128>(count) < static_cast<__int128>(current) - revision)
      list.push_back({"Changes the edit history doesn't describe", std::string(kUnknownAuthor), current});
  }
  // Stable, so edits of equal revision stay in the order they were added, with the catch-all edit
  // after a described one at the current revision.
  std::stable_sort(list.begin(), list.end(),
                   [](const SVTwinForeignEdit& a, const SVTwinForeignEdit& b) { return a.revision < b.revision; });
  return list;
}

std::vector<SVTwinForeignEdit> SVTwin::edits_since_import() const {
  if (!exists()) return {};
  const std::optional<SVTwinImportRecord> record = read_record();
  // Returns one edit rather than an empty list, since an empty list would say that nothing was
  // changed.
  if (!record) return {{"A twin no import record describes", std::string(kUnknownAuthor), 0}};
  return edits(record->revision);
}

Result<fs::path, IoError> SVTwin::set_aside(Date now) const {
  // The stamp becomes a folder name: a time ending in "T03:04:05Z" turns into "T03.04.05".
  std::string stamp = now.iso8601();
  while (!stamp.empty() && stamp.back() == 'Z') stamp.pop_back();
  std::replace(stamp.begin(), stamp.end(), ':', '.');

  TRY(refuse_linked_state_folder(support_folder()));
  const fs::path replaced = support_folder() / "replaced";
  std::error_code error;
  make_package_folders(replaced, error);
  if (error) return unexpected(IoError::from(error));
  // Creating the folder is what claims the name, so two settings aside never share one.
  fs::path target = replaced / stamp;
  for (std::int64_t counter = 2;; ++counter) {
    // A false result without an error, or with file_exists, means the name is taken. The next
    // tries add " 2", " 3" and so on; another error ends the search, which would otherwise not
    // stop.
    if (make_package_folder(target, error)) break;
    if (error && error != std::errc::file_exists) return unexpected(IoError::from(error));
    target = replaced / (stamp + " " + std::to_string(counter));
  }

  const fs::path project = project_url();
  const fs::path files[] = {project,
                            record_url(),
                            ProjectFile::journal_url(project),
                            ProjectFile::undo_history_url(project),
                            ProjectFile::review_url(project),
                            ProjectFile::history_url(project)};
  for (const fs::path& file : files) {
    // lstat looks at the entry itself, so a link is seen as a link. A file that does not exist is
    // skipped, as a twin need not have all six.
    struct stat entry {};
    if (::lstat(file.c_str(), &entry) != 0) {
      if (errno == ENOENT) continue;
      return unexpected(IoError::from(last_os_error()));
    }
    // A link copied through would bring someone else's file into the package.
    if (S_ISLNK(entry.st_mode))
      fs::copy_symlink(file, target / file.filename(), error);
    else
      fs::copy_file(file, target / file.filename(), error);
    // A failed copy ends the work and leaves the partly filled folder behind; the twin's own files
    // are unchanged.
    if (error) return unexpected(IoError::from(error));
  }
  return target;
}

}  // namespace corvelin::format

namespace corvelin {

Result<format::SVTwinImportRecord, DecodeError> JsonCodec<format::SVTwinImportRecord>::read(const Json& j) {
  return format::SVTwinImportRecord::from_json(j);
}

Json JsonCodec<format::SVTwinImportRecord>::write(const format::SVTwinImportRecord& record) { return record.to_json(); }

}  // namespace corvelin
