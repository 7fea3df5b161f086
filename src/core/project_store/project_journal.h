#pragma once
// The crash journal of a project: every committed change is appended at once as one compact JSON line
// to "{stem}.journal.jsonl" in the project's state folder, so that nothing is lost when the application
// or the machine stops before the next save. On opening, the entries newer than the saved revision are
// replayed; after each successful save the journal is cut back to what the file does not yet hold.
//
// Two kinds of entry: a batch entry (the edit batch, the new revision and the identifier seed the edit
// used) after every commit, and a snapshot entry (the whole project, the new revision and a reason)
// after an undo, a redo or a reload.
//
// The journal reports no errors to its callers: a failed append leaves the commit standing, a file that
// cannot be read counts as empty and lines that cannot be read are skipped. A failed append is kept in
// `last_write_failed()` and logged once for each run of failures, so the session can warn the user.
//
// Copies of a journal share its folder anchor (the file follows its folder when the folder is moved
// while the project is open) and one lock under which appends, emptying and cutting back take turns.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "core/commands/edit_batch.h"
#include "core/editing/edit_dispatcher.h"
#include "core/json/json_codec.h"
#include "core/model/project.h"
#include "core/time/date.h"

namespace corvelin {

// One line of the journal. An entry with a snapshot stands for the whole project at its revision;
// otherwise one with a batch stands for the batch applied to the project of the revision before; an
// entry with neither only marks a revision.
struct JournalEntry {
  std::optional<EditBatch> batch;
  Date date;  // whole seconds
  std::optional<std::string> reason;
  std::int64_t revision = 0;
  std::optional<std::int64_t> schemaVersion;
  std::optional<std::uint64_t> seed;
  std::optional<Project> snapshot;

  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

template <>
struct JsonCodec<JournalEntry> {
  // "date" must be the whole-second ISO text; "revision" is required; the rest is optional.
  static Result<JournalEntry, DecodeError> read(const Json& j);
  static Json write(const JournalEntry& entry);
};

// Where a replay stopped: a snapshot saved by a newer version, which this version would read only in
// part. Adopting it would let the next save write a file this version then refuses, so the replay ends
// before it and leaves the journal file as it is.
struct JournalStop {
  std::int64_t revision = 0;
  std::int64_t schema_version = 0;

  friend bool operator==(const JournalStop&, const JournalStop&) = default;
};

struct JournalRecovery {
  Project project;
  std::int64_t revision = 0;  // of the last entry that took effect, else the revision replay began at
  std::optional<JournalStop> stopped;
};

// Called for every entry that took effect: the entry, the project before it and the project after it.
using JournalObserver = std::function<void(const JournalEntry&, const Project& before, const Project& after)>;

// Receives the journal's log lines; the default writes them to standard error.
using JournalLog = std::function<void(std::string_view line)>;

class ProjectJournal {
 public:
  static constexpr std::int64_t written_schema_version = 8;
  // A larger journal is neither read nor cut back (its size is judged before a byte is read): a save cuts the
  // journal back to what the file lacks, so a real one holds a few snapshots at most.
  static constexpr std::size_t max_file_bytes = std::size_t{512} << 20;
  // A longer line is passed over without being held: a snapshot line holds one project, and a project file
  // is never larger.
  static constexpr std::size_t max_line_bytes = std::size_t{256} << 20;

  // A journal at an explicit file path. The folder is the path less its last component (empty for a
  // bare file name, meaning the working folder; "." for the empty path or a root); the name is the last
  // component when it names a file in valid UTF-8, else "journal.jsonl". Only opens the folder anchor. When
  // the folder is a linked state folder (refuse_linked_state_folder), nothing is read or written through it
  // (appends fail).
  static ProjectJournal create(const std::filesystem::path& path, JournalLog log = {});
  // The journal of a project file; creates the project's state folder (a failure is ignored). A new
  // journal file takes the project file's permission bits.
  static ProjectJournal for_project(const std::filesystem::path& project_path, JournalLog log = {});

  const std::string& file_name() const { return file_name_; }
  // The file at the folder's present path.
  std::filesystem::path file_path() const;

  // Each append counts one line of this journal and its copies; a line is durable once `sync_through`
  // of its number returned. Appends in turn, syncs together: the writer of a line waits for its sync
  // after releasing its own locks, and one flush of the file serves every line written meanwhile.
  using LineNumber = std::uint64_t;

  // A batch entry dated now, with schema version 8, written but not yet flushed.
  LineNumber append(const EditBatch& batch, std::int64_t revision, std::uint64_t seed) const;
  // A snapshot entry dated now, with schema version 8, written but not yet flushed.
  LineNumber append_snapshot(const Project& project, std::int64_t revision, std::string reason) const;
  // Appends the entry as one line and answers its number; a new file is flushed at once, lines added
  // to an existing one by `sync_through`. When the file's last byte is not a line feed (a line torn by
  // a crash), a line feed goes first so that the torn line stays alone. A failed append answers 0.
  LineNumber write_unsynced(const JournalEntry& entry) const;
  // Returns once every line up to `line` is on the disk, and answers how many lines are (at least
  // `line`). While one caller flushes the file the others wait for it, and the next flush covers every
  // line written up to its start.
  LineNumber sync_through(LineNumber line) const;
  // `sync_through` of every line written so far.
  LineNumber sync_written() const;
  // How many of the lines written so far are known to be on the disk.
  LineNumber synced_lines() const;
  // Appends the entry as one line and flushes it to the disk.
  void write(const JournalEntry& entry) const;
  // True when the most recent append or flush of this journal (or a copy of it) failed.
  bool last_write_failed() const;

  // The readable entries whose revision is greater than `revision`, in file order. The file is read line by
  // line; a file above max_file_bytes gives none, with a log line naming the cap.
  std::vector<JournalEntry> entries_after(std::int64_t revision) const;

  // Replays the entries newer than `revision` onto a copy of the project; none when there are none.
  // A snapshot is upgraded to the present schema and replaces the project. A batch runs on a copy of
  // the current project with an edit context seeded from the entry, so identifiers repeat those of the
  // first run; a batch with a failing command is skipped whole and later entries go on from the state
  // before it. Batches written before schema 2 get the old default text styles cleared. The observer
  // sees every entry that took effect.
  std::optional<JournalRecovery> recover(const Project& project, std::int64_t revision,
                                         const JournalObserver& observer = {}) const;
  // The same with the edit operations handed in.
  std::optional<JournalRecovery> recover(const Project& project, std::int64_t revision, const EditDispatcher& dispatch,
                                         const JournalObserver& observer) const;

  // Empties the file, creating it when missing; a failure is ignored.
  void truncate() const;
  // Keeps, byte for byte, the lines whose "revision" is greater than `revision` and drops every other
  // line (older entries, torn lines, garbage). The file is replaced atomically; a failure leaves it as
  // it was.
  void truncate_through(std::int64_t revision) const;

 private:
  struct Shared;

  static ProjectJournal create_with_mode(const std::filesystem::path& path, JournalLog log, mode_t mode);
  // Hands each readable entry newer than `revision` to `take`, in file order, reading one line at a time,
  // until `take` answers false.
  void each_entry_after(std::int64_t revision, const std::function<bool(JournalEntry)>& take) const;
  // One entry of a replay made on `recovery`; false when the replay stops there.
  bool replay(const JournalEntry& entry, JournalRecovery& recovery, const EditDispatcher& dispatch,
              const JournalObserver& observer) const;

  ProjectJournal(std::string file_name, std::shared_ptr<Shared> shared)
      : file_name_(std::move(file_name)), shared_(std::move(shared)) {}

  std::string file_name_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace corvelin
