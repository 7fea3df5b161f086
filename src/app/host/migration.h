#pragma once
// Taking over a package of the earlier product. A package belongs to two programs: the earlier product
// keeps its edit in the package's "edit.json", this application its own project, the twin, in "engine/".
// The first open imports the twin when there is none, copies "edit.json" aside and writes a marker; from
// then on the twin is the project. When the earlier product later changes its edit, the next open finds it
// pending and the person answers once: bring it in (the twin re-imported, the current one backed up first)
// or keep this version. The marker records every answer, so no change is asked about twice.
//
// Files inside the package's "engine/" folder: "suite-migration.json" (the marker), "suite-migration-edit.json"
// (a byte copy of "edit.json" as last dealt with) and "suite-backups/<stamp>/" (one folder per bring-in,
// holding a copy of the twin's project file). Marker and copies are replaced atomically; backups are copies,
// so a failed bring-in leaves the twin as it was.
//
// An "edit.json" larger than the earlier editor's own cap counts as unreadable here as it does there: it has
// no digest, is not copied and is never asked about.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/files/io_error.h"
#include "core/json/enum_words.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin::format {
class SVMediaProbing;
}  // namespace corvelin::format

namespace corvelin::app {

enum class MigrationChoice { broughtIn, keptSuite };

}  // namespace corvelin::app

namespace corvelin {

template <>
struct EnumWords<app::MigrationChoice> {
  using C = app::MigrationChoice;
  static constexpr std::string_view type_name = "MigrationChoice";
  static constexpr std::array words = {EnumWord<C>{C::broughtIn, "broughtIn"}, EnumWord<C>{C::keptSuite, "keptSuite"}};
};

}  // namespace corvelin

namespace corvelin::app {

struct MigrationAnswer {
  Date date;  // whole seconds once written
  std::string editSHA256;
  MigrationChoice choice = MigrationChoice::keptSuite;

  friend bool operator==(const MigrationAnswer&, const MigrationAnswer&) = default;
};

struct SuiteMigrationMarker {
  std::int64_t format = 1;
  Date migratedAt;  // whole seconds once written
  std::string appVersion;
  std::optional<std::string> editSHA256AtMigration;   // none when the package had no readable "edit.json"
  std::optional<std::string> acknowledgedEditSHA256;  // the newest "edit.json" dealt with
  std::vector<MigrationAnswer> answers;               // oldest first

  // Format 1, taken over now, no answers; both digests the given one.
  static SuiteMigrationMarker create(std::string app_label, std::optional<std::string> edit_sha256, Date now);

  // The marker of the package; none when it is missing, unreadable, not JSON or does not decode.
  static std::optional<SuiteMigrationMarker> read(const std::filesystem::path& package);
  // Makes "engine/" when it is missing and replaces the marker atomically.
  Result<void, IoError> write(const std::filesystem::path& package) const;

  // The digest of the package's "edit.json" (64 lower-case hexadecimal digits); none when it can't be read.
  static std::optional<std::string> edit_sha256(const std::filesystem::path& package);

  friend bool operator==(const SuiteMigrationMarker&, const SuiteMigrationMarker&) = default;
};

struct MigrationError {
  // "{path} isn't a Scrivala project."
  struct NotAPackage {
    std::string path;
    friend bool operator==(const NotAPackage&, const NotAPackage&) = default;
  };
  // "The engine couldn't make its copy of this project: {message}"
  struct TwinFailed {
    std::string message;
    friend bool operator==(const TwinFailed&, const TwinFailed&) = default;
  };
  // The lock's own message.
  struct LockRefused {
    std::string message;
    friend bool operator==(const LockRefused&, const LockRefused&) = default;
  };
  // A file-system failure's message.
  struct Other {
    std::string message;
    friend bool operator==(const Other&, const Other&) = default;
  };

  std::variant<NotAPackage, TwinFailed, LockRefused, Other> value;

  static MigrationError from(const IoError& error) { return MigrationError{Other{error.message}}; }
  std::string text() const;

  friend bool operator==(const MigrationError&, const MigrationError&) = default;
};

// What a takeover came to.
struct MigrationOutcome {
  struct Migrated {
    friend bool operator==(const Migrated&, const Migrated&) = default;
  };
  struct AlreadyMigrated {
    friend bool operator==(const AlreadyMigrated&, const AlreadyMigrated&) = default;
  };
  // The package can't be taken over yet (it has no finished recording); the text is for the person.
  struct Message {
    std::string text;
    friend bool operator==(const Message&, const Message&) = default;
  };

  std::variant<Migrated, AlreadyMigrated, Message> value;

  friend bool operator==(const MigrationOutcome&, const MigrationOutcome&) = default;
};

class EngineProjectMigration {
 public:
  // The package path is put in standard form; `app_label` is written as the marker's "appVersion".
  EngineProjectMigration(const std::filesystem::path& package, std::string app_label);

  // Run before every open: a package taken over before is left alone; otherwise the twin is imported when
  // there is none, "edit.json" copied aside and a fresh marker written.
  Result<MigrationOutcome, MigrationError> migrate(const format::SVMediaProbing& probe, Date now) const;
  // The digest of an "edit.json" the earlier product changed since the last answer; none when the edit is
  // unchanged (the same bytes, or different bytes of an equal edit document) or there is nothing to ask.
  std::optional<std::string> pending_legacy_edit() const;
  // "Keep This Version": the change is acknowledged as it is.
  Result<void, MigrationError> keep_suite_version(const std::string& edit_sha256, Date now) const;
  // "Bring In 0.4 Edit": backs the twin up, imports it again in place of the current one and acknowledges
  // the change; the backup folder made. The caller has closed every session of the twin.
  Result<std::filesystem::path, MigrationError> bring_in_legacy_edit(const std::string& edit_sha256,
                                                                     const format::SVMediaProbing& probe,
                                                                     Date now) const;

  // Imports the package's twin under the twin's lock, replacing one with edits of its own only when
  // `replace` says so. None when imported; the package reader's message when it has no finished recording.
  static Result<std::optional<std::string>, MigrationError> import_twin(const std::filesystem::path& package,
                                                                        bool replace,
                                                                        const format::SVMediaProbing& probe);
  // Replaces `destination` with a byte copy of the package's "edit.json"; nothing when it can't be read.
  static Result<void, IoError> copy_edit_json(const std::filesystem::path& package,
                                              const std::filesystem::path& destination);
  // The backup folder's name for a date: its UTC time at whole seconds as "2025-03-04T09.05.07".
  static std::string backup_stamp(Date date);

  const std::filesystem::path& package() const { return package_; }

  // Paths inside the package.
  static std::filesystem::path marker_url(const std::filesystem::path& package);
  static std::filesystem::path edit_copy_url(const std::filesystem::path& package);
  static std::filesystem::path backups_url(const std::filesystem::path& package);

 private:
  std::filesystem::path package_;
  std::string app_label_;
};

}  // namespace corvelin::app

namespace corvelin {

// "format" (integer), "migratedAt" (whole-second ISO text), "appVersion" and "answers" required; the two
// digests optional and left out when absent.
template <>
struct JsonCodec<app::SuiteMigrationMarker> {
  static Result<app::SuiteMigrationMarker, DecodeError> read(const Json& j);
  static Json write(const app::SuiteMigrationMarker& marker);
};

// "date" (whole-second ISO text), "editSHA256" and "choice", all required.
template <>
struct JsonCodec<app::MigrationAnswer> {
  static Result<app::MigrationAnswer, DecodeError> read(const Json& j);
  static Json write(const app::MigrationAnswer& answer);
};

}  // namespace corvelin
