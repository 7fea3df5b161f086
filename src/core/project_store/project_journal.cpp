#include "core/project_store/project_journal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/dispatch/apply_on_copy.h"
#include "core/dispatch/dispatch.h"
#include "core/files/append_line.h"
#include "core/files/atomic_write.h"
#include "core/files/file_descriptor.h"
#include "core/files/folder_anchor.h"
#include "core/files/linked_state_folder.h"
#include "core/files/package_modes.h"
#include "core/files/read_whole_file.h"
#include "core/files/sync_to_disk.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/model/text_styles.h"
#include "core/project_store/project_file.h"
#include "core/text/path_parts.h"

namespace corvelin {

namespace fs = std::filesystem;

struct ProjectJournal::Shared {
  Shared(FolderAnchor anchor, JournalLog log, bool linked, mode_t mode)
      : folder(std::move(anchor)), log(std::move(log)), linked_folder(linked), file_mode(mode) {}

  const FolderAnchor folder;
  const JournalLog log;
  // The project's state folder is a symbolic link: nothing is read or written through it.
  const bool linked_folder;
  // Permission bits of a new journal file, before the process's file-mode mask.
  const mode_t file_mode;
  // Appends, emptying and cutting back take turns: a cut-back reads the file and replaces it whole, so
  // an append between the two would be lost.
  std::mutex file_mutex;
  std::atomic<bool> last_write_failed{false};
  // Lines appended so far; raised after the line is in the file.
  std::atomic<LineNumber> written{0};
  // Group commit: one caller at a time flushes the file, for every line written when it began.
  std::mutex sync_mutex;
  std::condition_variable synced_changed;
  LineNumber synced = 0;
  bool syncing = false;

  void report_failure(const fs::path& path, const std::error_code& error) {
    // One log line for each run of failures; the flag stays up until an append succeeds.
    if (!last_write_failed.exchange(true)) {
      log(fmt::format("journal {} could not be written ({}); edits since the last save are at risk", path.native(),
                      error.message()));
    }
  }
};

namespace {

constexpr std::string_view fallback_file_name = "journal.jsonl";
// Permission bits of a new journal file, before the process's file-mode mask, when it has no project.
constexpr mode_t journal_file_mode = 0666;

void log_to_stderr(std::string_view line) { fmt::print(stderr, "{}\n", line); }

// The file cut at every line feed; the piece after the last one counts as a line too.
std::vector<std::string_view> lines_of(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t feed = bytes.find('\n');
    lines.push_back(bytes.substr(0, feed));
    if (feed == std::string_view::npos) break;
    bytes.remove_prefix(feed + 1);
  }
  return lines;
}

// The line's "revision" when it is a JSON object holding one that reads as an integer.
std::optional<std::int64_t> revision_of(const Json& json) {
  Result<Obj, DecodeError> o = Obj::of(json);
  if (!o) return std::nullopt;
  Result<std::int64_t, DecodeError> revision = o->req<std::int64_t>("revision");
  if (!revision) return std::nullopt;
  return *revision;
}

Date whole_seconds(Date date) { return Date{std::floor(date.seconds)}; }

}  // namespace

Result<JournalEntry, DecodeError> JsonCodec<JournalEntry>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  JournalEntry e;
  e.batch = TRY(o.opt<EditBatch>("batch"));
  const Json* date = o.raw("date");
  if (!date) return unexpected(DecodeError::create("no value for key \"date\"").at("date"));
  Result<Date, DecodeError> read_date = Date::from_iso_json(*date);
  if (!read_date) return unexpected(std::move(read_date).error().at("date"));
  e.date = *read_date;
  e.reason = TRY(o.opt<std::string>("reason"));
  e.revision = TRY(o.req<std::int64_t>("revision"));
  e.schemaVersion = TRY(o.opt<std::int64_t>("schemaVersion"));
  e.seed = TRY(o.opt<std::uint64_t>("seed"));
  e.snapshot = TRY(o.opt<Project>("snapshot"));
  return e;
}

Json JsonCodec<JournalEntry>::write(const JournalEntry& e) {
  return Json::from(ObjOut()
                        .put_opt("batch", e.batch)
                        .put_json("date", e.date.to_iso_json())
                        .put_opt("reason", e.reason)
                        .put("revision", e.revision)
                        .put_opt("schemaVersion", e.schemaVersion)
                        .put_opt("seed", e.seed)
                        .put_opt("snapshot", e.snapshot));
}

ProjectJournal ProjectJournal::create(const fs::path& path, JournalLog log) {
  return create_with_mode(path, std::move(log), journal_file_mode);
}

ProjectJournal ProjectJournal::create_with_mode(const fs::path& path, JournalLog log, mode_t mode) {
  const std::optional<fs::path> name = file_name_of(path);
  std::string file_name = name && utf8::is_valid(name->native()) ? name->native() : std::string(fallback_file_name);
  const fs::path folder = parent_or_dot(path);
  const bool linked = !refuse_linked_state_folder(folder);
  auto shared = std::make_shared<Shared>(FolderAnchor::create(folder), log ? std::move(log) : JournalLog(log_to_stderr),
                                         linked, mode);
  return ProjectJournal(std::move(file_name), std::move(shared));
}

ProjectJournal ProjectJournal::for_project(const fs::path& project_path, JournalLog log) {
  const fs::path path = ProjectFile::journal_url(project_path);
  if (ProjectFile::refuse_linked_state(project_path)) {
    std::error_code ignored;
    make_package_folders(ProjectFile::support_folder(project_path), ignored);
  }
  // The journal holds what the project holds: a private project gets a private journal.
  return create_with_mode(path, std::move(log), ProjectFile::sidecar_mode(project_path, journal_file_mode));
}

fs::path ProjectJournal::file_path() const { return shared_->folder.url() / file_name_; }

ProjectJournal::LineNumber ProjectJournal::append(const EditBatch& batch, std::int64_t revision,
                                                  std::uint64_t seed) const {
  JournalEntry entry;
  entry.batch = batch;
  entry.date = whole_seconds(Date::now());
  entry.revision = revision;
  entry.schemaVersion = written_schema_version;
  entry.seed = seed;
  return write_unsynced(entry);
}

ProjectJournal::LineNumber ProjectJournal::append_snapshot(const Project& project, std::int64_t revision,
                                                           std::string reason) const {
  JournalEntry entry;
  entry.date = whole_seconds(Date::now());
  entry.reason = std::move(reason);
  entry.revision = revision;
  entry.schemaVersion = written_schema_version;
  entry.snapshot = project;
  return write_unsynced(entry);
}

ProjectJournal::LineNumber ProjectJournal::write_unsynced(const JournalEntry& entry) const {
  std::string line = to_compact(to_json(entry));
  line.push_back('\n');
  const fs::path path = file_path();
  if (shared_->linked_folder) {
    shared_->report_failure(path, std::make_error_code(std::errc::too_many_symbolic_link_levels));
    return 0;
  }
  std::lock_guard lock(shared_->file_mutex);
  if (Result<void, std::error_code> written = append_line(path, line, shared_->file_mode, LineSync::new_file);
      !written) {
    shared_->report_failure(path, written.error());
    return 0;
  }
  shared_->last_write_failed.store(false);
  return shared_->written.fetch_add(1) + 1;
}

namespace {

// Flushes the bytes of the regular file at the path to the disk.
Result<void, std::error_code> flush_file(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) return unexpected(last_os_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return unexpected(last_os_error());
  if (!S_ISREG(info.st_mode)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  if (::fdatasync(fd.get()) != 0) return unexpected(last_os_error());
  return {};
}

}  // namespace

ProjectJournal::LineNumber ProjectJournal::sync_through(LineNumber line) const {
  Shared& shared = *shared_;
  std::unique_lock lock(shared.sync_mutex);
  while (shared.synced < line) {
    if (shared.syncing) {
      shared.synced_changed.wait(lock);
      continue;
    }
    // A line cut away or replaced meanwhile went into a file that was flushed before its rename, so
    // flushing the file at the path now covers every line up to `through`.
    shared.syncing = true;
    const LineNumber through = shared.written.load();
    lock.unlock();
    const fs::path path = file_path();
    Result<void, std::error_code> flushed = flush_file(path);
    if (!flushed) shared.report_failure(path, flushed.error());
    lock.lock();
    shared.syncing = false;
    // A failed flush is reported and not retried, as a failed append is: the commits stand.
    shared.synced = std::max(shared.synced, through);
    shared.synced_changed.notify_all();
  }
  return shared.synced;
}

ProjectJournal::LineNumber ProjectJournal::sync_written() const { return sync_through(shared_->written.load()); }

ProjectJournal::LineNumber ProjectJournal::synced_lines() const {
  std::lock_guard lock(shared_->sync_mutex);
  return shared_->synced;
}

void ProjectJournal::write(const JournalEntry& entry) const { sync_through(write_unsynced(entry)); }

bool ProjectJournal::last_write_failed() const { return shared_->last_write_failed.load(); }

void ProjectJournal::each_entry_after(std::int64_t revision, const std::function<bool(JournalEntry)>& take) const {
  if (shared_->linked_folder) return;
  const fs::path path = file_path();
  std::string line;
  bool too_long = false;  // the line under way is passed over to its end
  bool going = true;
  const auto line_ended = [&] {
    if (too_long) {
      too_long = false;
      return;
    }
    Result<Json, DecodeError> json = parse_bytes(line);
    line.clear();
    if (!json) return;
    // Older entries are dropped whether they read or not, so only newer ones are read whole.
    const std::optional<std::int64_t> line_revision = revision_of(*json);
    if (!line_revision || *line_revision <= revision) return;
    Result<JournalEntry, DecodeError> entry = from_json<JournalEntry>(*json);
    if (entry) going = take(std::move(*entry));
  };
  // A link at the journal's name is never read through: its entries would replay someone else's file.
  const Result<void, std::error_code> read = read_file_in_pieces(
      path,
      [&](std::string_view piece) {
        while (going) {
          const std::size_t feed = piece.find('\n');
          const std::string_view part = piece.substr(0, feed);
          if (!too_long && part.size() > max_line_bytes - line.size()) {
            too_long = true;
            std::string().swap(line);
          }
          if (!too_long) line.append(part);
          if (feed == std::string_view::npos) break;
          line_ended();
          piece.remove_prefix(feed + 1);
        }
        return going;
      },
      LinkAtName::refuse, max_file_bytes);
  if (!read) {
    if (read.error() == std::errc::file_too_large)
      shared_->log(fmt::format("journal {} is larger than {}; its entries are not replayed", path.native(),
                               size_cap_text(max_file_bytes)));
    return;
  }
  if (going) line_ended();  // what follows the last line feed is a line too
}

std::vector<JournalEntry> ProjectJournal::entries_after(std::int64_t revision) const {
  std::vector<JournalEntry> entries;
  each_entry_after(revision, [&](JournalEntry entry) {
    entries.push_back(std::move(entry));
    return true;
  });
  return entries;
}

std::optional<JournalRecovery> ProjectJournal::recover(const Project& project, std::int64_t revision,
                                                       const JournalObserver& observer) const {
  return recover(project, revision, EditDispatcher(&editing::apply), observer);
}

std::optional<JournalRecovery> ProjectJournal::recover(const Project& project, std::int64_t revision,
                                                       const EditDispatcher& dispatch,
                                                       const JournalObserver& observer) const {
  // Entries are replayed as they are read, so a long journal is never held whole.
  std::optional<JournalRecovery> found;
  each_entry_after(revision, [&](JournalEntry entry) {
    if (!found) found = JournalRecovery{project, revision, std::nullopt};
    return replay(entry, *found, dispatch, observer);
  });
  return found;
}

bool ProjectJournal::replay(const JournalEntry& entry, JournalRecovery& recovery, const EditDispatcher& dispatch,
                            const JournalObserver& observer) const {
  if (entry.snapshot) {
    Result<Project, EditError> upgraded = ProjectFile::migrate(*entry.snapshot, ProjectFile::newest_schema_version);
    if (!upgraded) {
      // This version has already dropped what it does not know of the newer document; adopting it
      // would let the next save write a file this version then refuses.
      recovery.stopped = JournalStop{entry.revision, entry.snapshot->schemaVersion};
      shared_->log(
          fmt::format("journal {}: replay stopped at revision {}, a snapshot of schema {} saved by a "
                      "newer version; the journal is left as it is",
                      file_path().native(), entry.revision, entry.snapshot->schemaVersion));
      return false;
    }
    if (observer) observer(entry, recovery.project, *upgraded);
    recovery.project = std::move(*upgraded);
    recovery.revision = entry.revision;
  } else if (entry.batch) {
    Result<AppliedEdits, EditFailure> applied =
        apply_on_copy(recovery.project, entry.batch->commands, EditContext::seeded(entry.seed.value_or(0)), dispatch);
    if (!applied) return true;  // skipped whole; later entries go on from the state before it
    if (entry.schemaVersion.value_or(0) <= 1) LegacyTextStyles::upgrade_project(applied->project);
    if (observer) observer(entry, recovery.project, applied->project);
    recovery.project = std::move(applied->project);
    recovery.revision = entry.revision;
  } else {
    recovery.revision = entry.revision;
  }
  return true;
}

void ProjectJournal::truncate() const {
  const fs::path path = file_path();
  if (shared_->linked_folder || has_nul_byte(path)) return;
  std::lock_guard lock(shared_->file_mutex);
  // Not through a link: emptying must never reach a file outside the project.
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW,
                           shared_->file_mode));
  if (fd.get() >= 0) sync_to_disk(path.parent_path());
}

void ProjectJournal::truncate_through(std::int64_t revision) const {
  const fs::path path = file_path();
  if (shared_->linked_folder) return;
  std::lock_guard lock(shared_->file_mutex);
  const Result<std::string, std::error_code> bytes = read_file_within(path, max_file_bytes, LinkAtName::refuse);
  if (!bytes || bytes->empty()) return;
  std::string kept;
  for (std::string_view line : lines_of(*bytes)) {
    Result<Json, DecodeError> json = parse_bytes(line);
    if (!json) continue;
    const std::optional<std::int64_t> line_revision = revision_of(*json);
    if (!line_revision || *line_revision <= revision) continue;
    kept.append(line);
    kept.push_back('\n');
  }
  if (kept == *bytes) return;
  // Replaced whole: a crash in the middle leaves the old file, never one without the newer entries.
  (void)write_atomically(kept, path, atomic_temporary_path(path, fallback_file_name), shared_->file_mode);
}

}  // namespace corvelin
