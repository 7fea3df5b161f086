#pragma once
// How a project lives on disk: one JSON file holding {"project", "revision"}, a hidden state folder
// beside it (".vantle", or ".state" inside a package) with timed backups and the project's sidecar
// files, and the upgrade of documents written by older versions.
//
// Saving copies the file as it was into the backups folder (at most one copy a minute by the name of
// the newest backup, or a fixed number of copies), thins the folder out, then replaces the file
// atomically: a crash at any point leaves either the old or the new complete file. Saves of one path
// within this process wait for each other.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "core/editing/edit_error.h"
#include "core/files/io_error.h"
#include "core/json/decode_error.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

// The decoded project file.
struct Envelope {
  Project project;
  std::int64_t revision = 0;

  friend bool operator==(const Envelope&, const Envelope&) = default;
};

struct ProjectFile {
  static constexpr std::int64_t newest_schema_version = 8;
  // The standard rule makes no new backup within this many seconds of the newest one's name.
  static constexpr double backup_spacing_seconds = 60;
  // Larger project files are refused before they are read: no real project comes near it, and reading
  // one whole costs many times its size in memory.
  static constexpr std::size_t max_file_bytes = std::size_t{256} << 20;

  // The pretty JSON text of {"project": ..., "revision": ...}.
  static std::string encode(const Project& project, std::int64_t revision);
  // Parses and reads the envelope; no upgrade.
  static Result<Envelope, DecodeError> decode(std::string_view bytes);
  // Reads, decodes and upgrades; every failure is one line of text. A file above max_file_bytes is
  // refused unread. Temporary files that killed saves left behind are removed.
  static Result<std::pair<Project, std::int64_t>, std::string> load(const std::filesystem::path& path);
  // Refuses a newer schema, clears old default text styles below schema 2, adopts or clears the scene
  // preset the metadata records (scene_presets::adopt_recorded) and sets the newest schema version.
  static Result<Project, EditError> migrate(Project project, std::int64_t newest_accepted);

  // Backup (standard rule), thinning, atomic replace. The file keeps its permission bits; a symbolic link
  // at `path` stays and its target is replaced.
  static Result<void, IoError> save(const Project& project, std::int64_t revision, const std::filesystem::path& path);
  // With a count, the newest `keep_count` backups stay and the one-a-minute spacing does not apply.
  static Result<void, IoError> save_keeping(const Project& project, std::int64_t revision,
                                            const std::filesystem::path& path, std::optional<std::size_t> keep_count);
  // The same with the present time given, for callers that keep their own clock.
  static Result<void, IoError> save_keeping(const Project& project, std::int64_t revision,
                                            const std::filesystem::path& path, std::optional<std::size_t> keep_count,
                                            Date now);

  // The project's backups, oldest first (sorted by file name).
  static std::vector<std::filesystem::path> backups(const std::filesystem::path& project_path);
  // Keeps, in their order, the paths whose file names are backup names of that stem and extension.
  static void filter_backups(std::vector<std::filesystem::path>& paths, std::string_view stem,
                             std::string_view extension);
  // "{stem} YYYY-MM-DD HH.MM.SS.{extension}", compared byte for byte; the stamp's shape only is tested.
  static bool is_backup(std::string_view name, std::string_view stem, std::string_view extension);
  // The local time in a backup's name; none when the name is not a backup name.
  static std::optional<Date> backup_date(std::string_view name, std::string_view stem, std::string_view extension);
  // The project file's extension when it is non-empty valid UTF-8, else "vantle".
  static std::string backup_extension(const std::filesystem::path& project_path);

  // The project file's stem as text; empty when it has none or it is not valid UTF-8.
  static std::string stem_text(const std::filesystem::path& project_path);
  // The state folder and the sidecar files in it; nothing here touches the disk.
  static std::filesystem::path support_folder(const std::filesystem::path& project_path);
  static std::filesystem::path journal_url(const std::filesystem::path& project_path);
  static std::filesystem::path history_url(const std::filesystem::path& project_path);
  static std::filesystem::path undo_history_url(const std::filesystem::path& project_path);
  static std::filesystem::path review_url(const std::filesystem::path& project_path);
  // Permission bits for a new sidecar: the project file's read and write bits, so a private project
  // gets private sidecars. A package's twin not written yet stands for the package's own project file, whose
  // bits it takes; `fallback` when there is no file to take them from. A new project file gets them too.
  static mode_t sidecar_mode(const std::filesystem::path& project_path, mode_t fallback);

  // refuse_linked_state_folder of the project's state folder: a folder prepared by someone else must not make a
  // save write or delete files outside the project.
  static Result<void, IoError> refuse_linked_state(const std::filesystem::path& project_path);
  // Removes the temporary files of the project file and of its backups that killed saves left behind.
  static void remove_leftovers(const std::filesystem::path& project_path);

  // For a project written to a new file: empties that file's journal (creating the state folder) and
  // deletes its undo record, review log and history log, so it inherits nothing of another project.
  // Failures are ignored.
  static void forget_history(const std::filesystem::path& project_path);
};

}  // namespace corvelin
