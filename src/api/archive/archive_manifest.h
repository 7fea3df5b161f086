#pragma once
// "archive.json", the manifest at the top of an archive folder: which project the folder holds, every run
// that wrote into it, every file those runs copied (where from, size, hash and dates) and the files the
// project used that were not found. Entries are told apart by their path without regard to letter case.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/archive/archive_request.h"
#include "api/errors/service_error.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

struct ArchiveManifestProjectInfo {
  std::string id;
  std::string name;
  std::string file;  // the project file's name in the folder

  friend bool operator==(const ArchiveManifestProjectInfo&, const ArchiveManifestProjectInfo&) = default;
};

struct ArchiveManifestRun {
  Date date;  // when the run started; names the run's record while it is under way
  ArchiveMode mode = ArchiveMode::archive;
  std::string from;
  std::string to;
  std::string machine;
  std::string user;
  std::string vantle = "0.1.0";
  bool complete = false;
  std::int64_t collected = 0;
  std::int64_t copiedFiles = 0;
  std::int64_t copiedBytes = 0;
  std::int64_t reusedFiles = 0;
  std::int64_t missing = 0;
  bool withCache = false;

  friend bool operator==(const ArchiveManifestRun&, const ArchiveManifestRun&) = default;
};

struct ArchiveManifestEntry {
  std::string path;  // inside the archive folder
  std::string original;
  ArchivedKind kind = ArchivedKind::media;
  std::int64_t bytes = 0;
  std::optional<std::string> sha256;
  std::optional<Date> modified;
  Date archived;

  friend bool operator==(const ArchiveManifestEntry&, const ArchiveManifestEntry&) = default;
};

struct ArchiveManifest {
  static constexpr std::string_view kFileName = "archive.json";

  std::int64_t vantleArchive = 1;
  ArchiveManifestProjectInfo project;
  Date updated;
  std::vector<ArchiveManifestRun> runs;
  std::vector<ArchiveManifestEntry> files;
  std::vector<MissingFile> missing;

  // None when there is no "archive.json" to look at (its metadata can't be read); "invalid" when there is
  // one that can't be read or isn't a manifest.
  static Result<std::optional<ArchiveManifest>, ServiceError> load(const std::filesystem::path& folder);

  // The last entry whose path equals this one without regard to letter case.
  std::optional<ArchiveManifestEntry> entry(std::string_view relative_path) const;
  // Each entry replaces the one of the same folded path in its place, or is appended.
  void record(const std::vector<ArchiveManifestEntry>& entries);
  // Pretty JSON and a line feed.
  std::string encoded() const;
  // encoded() to "archive.json" in the folder, through a temporary file and a rename.
  Result<void, ServiceError> write(const std::filesystem::path& folder) const;

  friend bool operator==(const ArchiveManifest&, const ArchiveManifest&) = default;
};

template <>
struct JsonCodec<ArchiveManifestProjectInfo> {
  static Result<ArchiveManifestProjectInfo, DecodeError> read(const Json& j);
  static Json write(const ArchiveManifestProjectInfo& p);
};
template <>
struct JsonCodec<ArchiveManifestRun> {
  static Result<ArchiveManifestRun, DecodeError> read(const Json& j);
  static Json write(const ArchiveManifestRun& r);
};
template <>
struct JsonCodec<ArchiveManifestEntry> {
  static Result<ArchiveManifestEntry, DecodeError> read(const Json& j);
  static Json write(const ArchiveManifestEntry& e);
};
template <>
struct JsonCodec<ArchiveManifest> {
  static Result<ArchiveManifest, DecodeError> read(const Json& j);
  static Json write(const ArchiveManifest& m);
};

}  // namespace corvelin
