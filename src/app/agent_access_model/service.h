#pragma once
// What an outside agent may do with the person's scripts: list them, read one, create one from a title and
// Markdown, and replace the chapters of one whose revision still matches. Scripts are the script library's
// own files in the vault; every write goes through the journal, and the scripts the person has open in the
// writer or the live teleprompter are never written. No thread or lock of its own: the bridge calls it with
// its state's lock held.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_access_model/failure.h"
#include "app/agent_access_model/journal.h"
#include "core/result.h"
#include "core/time/date.h"
#include "format/script/native_script.h"
#include "format/values/uuid.h"

namespace corvelin::app::agent_access::service {

inline constexpr std::size_t kVaultFileLimit = 2'097'152;
inline constexpr std::size_t kHistoryLimit = 1000;
// Completed journal entries older than this may go once the history is full.
inline constexpr double kHistoryRetentionSeconds = 30.0 * 24 * 60 * 60;
inline constexpr std::size_t kMaxOperationIdBytes = 128;
inline constexpr std::size_t kMaxMarkdownBytes = 65'536;
inline constexpr std::size_t kMaxTitleBytes = 200;
inline constexpr std::size_t kMaxRevisionBytes = 128;

// What the application is doing with scripts right now.
struct Busy {
  std::optional<format::Uuid> writer;    // open in the script writer
  bool writer_dirty = false;             // the writer holds unsaved changes
  std::optional<format::Uuid> prompter;  // loaded in the live teleprompter

  friend bool operator==(const Busy&, const Busy&) = default;
};

// The calling grant's flags; none when it is no longer live.
struct Permissions {
  bool can_read = false;
  bool can_write = false;
};

// One vault file as read: its exact bytes and the script they decode to.
struct Record {
  std::string bytes;
  format::NativeScript script;

  // The decoded script; StorageUnavailable when the bytes do not decode or name another id.
  static Result<Record, Failure> from_bytes(std::string bytes, const format::Uuid& id);
  // The bytes the script library would write for the script.
  static Record from_native(format::NativeScript script);

  // The SHA-256 of the bytes in lower-case hex: any change of the file changes it.
  std::string revision() const;
  Snapshot snapshot() const;
};

struct Summary {
  format::Uuid id;
  std::string title;
  std::string revision;
  bool writer_open = false;
  bool writer_dirty = false;
  bool prompter_loaded = false;
};

struct Page {
  std::vector<Summary> scripts;
  std::optional<format::Uuid> next_cursor;
};

struct Mutation {
  Snapshot snapshot;
  std::string operation_id;
  bool replayed = false;
  bool previous_version_available = false;
};

// The script vault: "<id>.json" files in the library's own format. Files keep whatever mode the library
// gave them.
struct Vault {
  std::filesystem::path folder;

  // The ids of the vault's script files in the text order; StorageUnavailable when the folder exists but
  // cannot be listed.
  Result<std::vector<format::Uuid>, Failure> ids() const;
  // The file's bytes; none when it does not exist; StorageUnavailable for a link, a non-file, a file over
  // 2 MiB or a read error.
  Result<std::optional<std::string>, Failure> bytes(const format::Uuid& id) const;
  // ScriptNotFound when there is no file.
  Result<Record, Failure> record(const format::Uuid& id) const;
  Result<void, Failure> replace(const Record& record) const;
  std::filesystem::path file(const format::Uuid& id) const;
};

// The chapter texts of Markdown: the pieces between "\n---\n" separators, each trimmed (empty ones kept);
// the whole text unchanged when there is no separator.
std::vector<std::string> chapters(std::string_view markdown);
// The chapters joined with a blank line on each side of "---".
std::string markdown_of(const std::vector<std::string>& chapters);

// WriterOpenConflict or PrompterLiveConflict when the person has the script open.
Result<void, Failure> protect(const Busy& busy, const format::Uuid& id);
// The answer of a journalled write.
Mutation result(const Entry& entry, bool replayed);

class Service {
 public:
  Service(std::filesystem::path vault, std::filesystem::path history, DateClock clock = Date::clock(),
          format::UuidMaker new_id = format::Uuid::new_v4);

  // The flags of each summary come from `busy`.
  Result<Page, Failure> list(std::optional<Permissions> permissions, const Busy& busy,
                             const std::optional<format::Uuid>& after, std::int64_t limit) const;
  Result<Snapshot, Failure> read(std::optional<Permissions> permissions, const format::Uuid& id) const;
  Result<Mutation, Failure> create(const format::Uuid& grant, std::optional<Permissions> permissions, const Busy& busy,
                                   std::string_view operation_id, std::string_view title,
                                   std::string_view markdown) const;
  Result<Mutation, Failure> update(const format::Uuid& grant, std::optional<Permissions> permissions, const Busy& busy,
                                   std::string_view operation_id, const format::Uuid& id,
                                   std::string_view expected_revision, std::string_view markdown) const;

  // The answer of an earlier identical request, finishing its write when it was cut short before the vault
  // was touched; none when the operation id is new for the grant.
  Result<std::optional<Mutation>, Failure> resume(const Request& request, const Busy& busy) const;
  Result<Mutation, Failure> commit(const Request& request, const std::optional<Record>& previous, const Record& next,
                                   const Busy& busy) const;
  // Writes the entry's after state into the vault, when the vault still holds its before state.
  Result<void, Failure> apply(Entry& entry, const Busy& busy) const;

  const Vault& vault() const { return vault_; }
  const Journal& journal() const { return journal_; }

  // The most journal entries, and how old a completed one must be before it may make room; tests shrink them.
  std::size_t history_limit = kHistoryLimit;
  double retention_seconds = kHistoryRetentionSeconds;

 private:
  Vault vault_;
  Journal journal_;
  DateClock clock_;
  format::UuidMaker new_id_;
};

}  // namespace corvelin::app::agent_access::service
