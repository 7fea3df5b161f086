#pragma once
// The twin of a package: this system's own project kept inside the earlier product's package, at
// "engine/timeline.json" with its state folder ".state" beside it. The state folder holds the twin's
// journal, history, undo and review files and the import record "sv-import.json", which says from which
// package contents, by which importer and at which revision the twin was built. From the record and
// the logs the twin tells which edits were made to it since the import by anyone but the importer, so
// a new import never silently replaces them; before replacing a twin the importer copies it aside.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/files/io_error.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin::format {

// "sv-import.json".
struct SVTwinImportRecord {
  std::int64_t revision = 0;  // the twin's revision right after the import
  std::string source_hash{};  // the package's source hash at the import
  std::int64_t importer_version = 0;
  Date imported_at{};                   // whole seconds once written
  std::optional<std::string> aspect{};  // the canvas aspect the import was asked for ("16:9"...)

  // A record dated now.
  static SVTwinImportRecord create(std::int64_t revision, std::string source_hash, std::int64_t importer_version,
                                   std::optional<std::string> aspect);

  // "revision", "sourceHash", "importerVersion" and "importedAt" (ISO-8601 text) are required; "aspect"
  // is left out while absent.
  static Result<SVTwinImportRecord, DecodeError> from_json(const Json& j);
  Json to_json() const;

  friend bool operator==(const SVTwinImportRecord&, const SVTwinImportRecord&) = default;
};

// An edit of the twin that the importer did not make.
struct SVTwinForeignEdit {
  std::string label{};
  std::string author{};  // "unknown" when nothing says
  std::int64_t revision = 0;

  friend bool operator==(const SVTwinForeignEdit&, const SVTwinForeignEdit&) = default;
};

struct SVTwin {
  std::filesystem::path package_url;  // standard form

  // The twin of the package at `package`; touches nothing on disk.
  static SVTwin create(const std::filesystem::path& package);

  std::filesystem::path folder() const;          // <package>/engine
  std::filesystem::path project_url() const;     // <package>/engine/timeline.json
  std::filesystem::path support_folder() const;  // <package>/engine/.state
  std::filesystem::path record_url() const;      // <package>/engine/.state/sv-import.json

  // Whether there is an entry at the project file's path.
  bool exists() const;

  // A larger import record is refused unread; a real one is a few hundred bytes.
  static constexpr std::size_t max_record_bytes = 64 * 1024;

  // The import record, or none when it is missing or does not read, a link stands at its name or the
  // state folder is linked (refuse_linked_state_folder).
  std::optional<SVTwinImportRecord> read_record() const;
  // Replaces the import record atomically, creating the state folder when needed; on failure the old
  // record stays. A linked state folder is refused.
  Result<void, IoError> write(const SVTwinImportRecord& record) const;

  // The foreign edits after `revision`, by revision: history records and journal entries not made by
  // the system, and one edit for revisions up to the twin's own that no log describes.
  std::vector<SVTwinForeignEdit> edits(std::int64_t revision) const;
  // The foreign edits after the import record's revision; a twin without a record counts as edited.
  std::vector<SVTwinForeignEdit> edits_since_import() const;

  // Copies the twin's project file, import record, journal, undo, review and history files into a new
  // folder "replaced/<date>" of the state folder and returns it; moves and deletes nothing. A symbolic link
  // among them is copied as the link, never as what it names.
  Result<std::filesystem::path, IoError> set_aside(Date now) const;

  friend bool operator==(const SVTwin&, const SVTwin&) = default;
};

}  // namespace corvelin::format

namespace corvelin {

template <>
struct JsonCodec<format::SVTwinImportRecord> {
  static Result<format::SVTwinImportRecord, DecodeError> read(const Json& j);
  static Json write(const format::SVTwinImportRecord& record);
};

}  // namespace corvelin
