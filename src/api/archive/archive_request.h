/*
 * Plain value types carry an archive run from its JSON request to its JSON answer. ArchiveRequest
 * comes in, ArchiveOptions holds what the run works with, and ArchiveResult goes out with a list
 * for each sort of record. Each codec declares just the direction its type needs: the request is
 * read, the result and its records are written, and MissingFile goes both ways. The enums travel
 * as the words in their EnumWords tables. The request, the result and its records compare member
 * by member through defaulted equality, so a new field joins the comparison by itself.
 */
#pragma once
// What an archive run is asked for and what it answers: the request, the settings of one run, the result
// with its records, and the texts the archiver's messages use for sizes and home-relative paths.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/archive/archive_fonts.h"
#include "api/errors/service_error.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

// An archive run saves rewritten project copies into a target folder; a consolidate run edits the
// projects where they are.
enum class ArchiveMode { archive, consolidate };
enum class ArchivedKind { media, lut, font, sidecar, folder };
// The result counts cloned and copied together as copied files and reused on its own. A job starts
// from planned when nothing has been done with it yet.
enum class ArchivedFileOutcome { planned, cloned, copied, reused };
enum class ArchivedFontStatus { system, inProject, collected, missing };

// The words are the JSON text and are matched with exact case: "archive" is read, "Archive" is
// refused. type_name shows up in the error text of a refused word, so changing either alters what
// clients see.
template <>
struct EnumWords<ArchiveMode> {
  static constexpr std::string_view type_name = "ArchiveMode";
  static constexpr std::array words = {EnumWord<ArchiveMode>{ArchiveMode::archive, "archive"},
                                       EnumWord<ArchiveMode>{ArchiveMode::consolidate, "consolidate"}};
};
template <>
struct EnumWords<ArchivedKind> {
  using K = ArchivedKind;
  static constexpr std::string_view type_name = "ArchivedKind";
  static constexpr std::array words = {EnumWord<K>{K::media, "media"}, EnumWord<K>{K::lut, "lut"},
                                       EnumWord<K>{K::font, "font"}, EnumWord<K>{K::sidecar, "sidecar"},
                                       EnumWord<K>{K::folder, "folder"}};
};
template <>
struct EnumWords<ArchivedFileOutcome> {
  using O = ArchivedFileOutcome;
  static constexpr std::string_view type_name = "ArchivedFileOutcome";
  static constexpr std::array words = {EnumWord<O>{O::planned, "planned"}, EnumWord<O>{O::cloned, "cloned"},
                                       EnumWord<O>{O::copied, "copied"}, EnumWord<O>{O::reused, "reused"}};
};
template <>
struct EnumWords<ArchivedFontStatus> {
  using S = ArchivedFontStatus;
  static constexpr std::string_view type_name = "ArchivedFontStatus";
  static constexpr std::array words = {EnumWord<S>{S::system, "system"}, EnumWord<S>{S::inProject, "inProject"},
                                       EnumWord<S>{S::collected, "collected"}, EnumWord<S>{S::missing, "missing"}};
};

// Every key may be absent: `{}` decodes to a request equal to a default-built one. A key that is
// present with the wrong type is an error and doesn't fall back to the default.
struct ArchiveRequest {
  std::optional<std::string> to{};  // none: consolidate into the project's own folder
  bool withCache = false;
  bool dryRun = false;
  std::optional<std::string> label{};
  std::optional<std::string> author{};

  friend bool operator==(const ArchiveRequest&, const ArchiveRequest&) = default;
};

// The settings of one run.
struct ArchiveOptions {
  std::string author = "user";
  std::optional<std::filesystem::path> destination;  // none consolidates
  std::optional<std::string> label;
  // The shared media library and the asset library's root: none until the engine locates them.
  std::optional<std::filesystem::path> shared_library;
  std::optional<std::filesystem::path> asset_root;
  // Evaluated for each ArchiveOptions built without its own value, so a caller can put another
  // FontLocating in its place.
  std::shared_ptr<FontLocating> fonts = InstalledFonts::defaults();
  bool with_cache = false;
  bool dry_run = false;
  bool clone_files = true;
};

// Built by position from a job when the result is put together, so the order of the fields is part
// of the contract: moving one puts values into the wrong member or breaks the build.
struct ArchivedFile {
  std::string path;  // inside the target folder
  ArchivedKind kind = ArchivedKind::media;
  std::string original;
  std::int64_t bytes = 0;
  // When there is none, the key is left out of the JSON and not written as null.
  std::optional<std::string> sha256;
  ArchivedFileOutcome outcome = ArchivedFileOutcome::planned;
  std::vector<std::string> usedBy;

  friend bool operator==(const ArchivedFile&, const ArchivedFile&) = default;
};

struct MissingFile {
  std::string path;
  ArchivedKind kind = ArchivedKind::media;
  std::vector<std::string> usedBy;
  // Required when read from JSON, although it has a default here: an object without "clips" is
  // refused.
  std::int64_t clips = 0;

  friend bool operator==(const MissingFile&, const MissingFile&) = default;
};

struct ArchivedFont {
  std::string family;
  ArchivedFontStatus status = ArchivedFontStatus::system;
  std::vector<std::string> files;

  friend bool operator==(const ArchivedFont&, const ArchivedFont&) = default;
};

// One top-level entry of the project folder with everything below it added up. A folder's path
// ends in a slash ("media/"), a file directly in the project folder has its plain name.
struct FolderPart {
  std::string path;
  std::int64_t files = 0;
  std::int64_t bytes = 0;

  friend bool operator==(const FolderPart&, const FolderPart&) = default;
};

// For a folder left out, files and bytes are measured through its whole tree. A link to an outside
// file counts as one file of the target's size; a broken link or a link to a folder reports 0 and
// 0.
struct LeftOut {
  std::string path;
  std::string why;
  std::int64_t files = 0;
  std::int64_t bytes = 0;

  friend bool operator==(const LeftOut&, const LeftOut&) = default;
};

struct OtherProjectFile {
  std::string file;
  // Stored paths changed in that project. It is 0 together with a note when the project was left
  // as it was.
  std::int64_t rewritten = 0;
  std::optional<std::string> note;

  friend bool operator==(const OtherProjectFile&, const OtherProjectFile&) = default;
};

// Used for real and dry runs alike; dryRun decides how the copied counts are to be read.
struct ArchiveResult {
  ArchiveMode mode = ArchiveMode::archive;
  bool dryRun = false;
  std::string project;
  std::string folder;
  // The project's file name inside the target folder, while `project` holds the path the run
  // started from.
  std::string projectFile;
  // Just the files brought in from outside the project folder. The files already in it are summed
  // up in folderFiles, folderBytes and folderParts, not listed one by one.
  std::vector<ArchivedFile> collected;
  std::vector<MissingFile> missing;
  std::vector<std::string> warnings;
  // In-folder references whose stored text differs from the path relative to the project folder,
  // such as an absolute path to a file in it.
  std::int64_t madeRelative = 0;
  std::int64_t folderFiles = 0;
  std::int64_t folderBytes = 0;
  std::vector<FolderPart> folderParts;
  // Covers folder files and collected files. In a dry run every job counts, whatever its outcome;
  // in a real run just those cloned or copied.
  std::int64_t copiedFiles = 0;
  std::int64_t copiedBytes = 0;
  std::int64_t reusedFiles = 0;
  std::vector<ArchivedFont> fonts;
  std::vector<LeftOut> leftOut;
  std::vector<OtherProjectFile> otherProjects;
  std::optional<std::string> manifest;
  std::optional<std::int64_t> revision;

  friend bool operator==(const ArchiveResult&, const ArchiveResult&) = default;
};

template <>
struct JsonCodec<ArchiveRequest> {
  static Result<ArchiveRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<ArchivedFile> {
  static Json write(const ArchivedFile& f);
};
template <>
struct JsonCodec<MissingFile> {
  static Result<MissingFile, DecodeError> read(const Json& j);
  static Json write(const MissingFile& f);
};
template <>
struct JsonCodec<ArchivedFont> {
  static Json write(const ArchivedFont& f);
};
template <>
struct JsonCodec<FolderPart> {
  static Json write(const FolderPart& p);
};
template <>
struct JsonCodec<LeftOut> {
  static Json write(const LeftOut& l);
};
template <>
struct JsonCodec<OtherProjectFile> {
  static Json write(const OtherProjectFile& o);
};
template <>
struct JsonCodec<ArchiveResult> {
  static Json write(const ArchiveResult& r);
};

namespace byte_text {
// Decimal units rounded half up, below 1,000 of each unit but TB: "0 KB", "1.5 MB", "1,234.56 TB".
std::string size(std::int64_t bytes);
// The path with the home folder ($HOME, when set and not empty) written "~/".
std::string home(std::string_view path);
}  // namespace byte_text

}  // namespace corvelin
