#pragma once
// Analysis results on disk, one folder per result under a project's cache folder: {root}/{kind}/{key}/. The key
// hashes everything a result depends on, so a changed file or changed settings miss. A result is written into a
// hidden ".tmp-" folder beside its place, marked complete by its "entry.json", and appears by one folder rename.
// The least recently used entries go when the cache grows past its limit; folders that interrupted writes left
// behind are swept later.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/result.h"
#include "core/time/date.h"
#include "media/analysis_model/analysis_types.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

// A result being written: its key, its temporary folder and its kind.
struct AnalysisCachePending {
  std::string key;
  std::filesystem::path folder;
  AnalysisKind kind = AnalysisKind::thumbnails;

  friend bool operator==(const AnalysisCachePending&, const AnalysisCachePending&) = default;
};

// An entry found on disk.
struct AnalysisCacheEntryInfo {
  std::string name;  // "{kind}/{key}"
  std::filesystem::path folder;
  std::int64_t size = 0;
  Date last_use;  // the folder's modification date

  friend bool operator==(const AnalysisCacheEntryInfo&, const AnalysisCacheEntryInfo&) = default;
};

// An entry's "entry.json": written, never read back; its presence is what makes the entry present.
struct CacheManifest {
  std::int64_t algorithmVersion = 0;
  std::int64_t bytes = 0;  // of the listed files
  Date created;
  std::vector<std::string> files;  // relative paths in byte order, "entry.json" not among them
  std::string fingerprint;
  std::string key;
  AnalysisKind kind = AnalysisKind::thumbnails;
  std::string settings;
  std::string source;

  Json to_json() const;
  // Pretty, keys in byte order, every "/" written as "\/".
  std::string text() const;
};

class AnalysisCache {
 public:
  // What media analysis gives: 50 GiB.
  static constexpr std::int64_t kStandardLimit = std::int64_t{50} << 30;
  // What media analysis sweeps at start: folders untouched for an hour.
  static constexpr double kStaleAge = 3600;

  // Nothing is read or made on disk until an operation needs it. The clock dates uses, manifests and the sweep.
  AnalysisCache(std::filesystem::path root, std::int64_t limit, DateClock clock = Date::clock());

  AnalysisCache(const AnalysisCache&) = delete;
  AnalysisCache& operator=(const AnalysisCache&) = delete;

  // SHA-256 of "{fingerprint}|{kind}|{version}|{settings}", 64 lower-case hexadecimal digits.
  static std::string key(std::string_view fingerprint, AnalysisKind kind, std::int64_t algorithm_version,
                         std::string_view settings);

  std::filesystem::path entry_url(AnalysisKind kind, std::string_view key) const;
  bool contains(AnalysisKind kind, std::string_view key) const;
  // The entry's folder when it is present. Records a use at most once a minute per entry, by dating the folder.
  std::optional<std::filesystem::path> lookup(AnalysisKind kind, std::string_view key);

  // Makes the temporary folder the job writes its result into.
  Result<AnalysisCachePending, MediaError> begin(AnalysisKind kind, std::string_view key);
  // Publishes the result: the manifest, then one rename. Returns the entry's folder, also when another writer
  // published the same key first. The pending folder is out of the in-progress set afterwards whatever happened;
  // after a failure the caller discards it.
  Result<std::filesystem::path, MediaError> commit(const AnalysisCachePending& pending, std::string_view fingerprint,
                                                   std::int64_t algorithm_version, std::string_view settings,
                                                   std::string_view source);
  void discard(const AnalysisCachePending& pending);

  void remove(AnalysisKind kind, std::string_view key);
  // Renames the folder aside to a ".tmp-evicted-" name, then removes it; an interrupted delete leaves a folder
  // the sweep takes. Errors are not reported.
  static void delete_folder(const std::filesystem::path& folder);

  // Deletes least recently used entries, sparing the named ones, until the total is within the limit; the names
  // deleted, in order.
  std::vector<std::string> evict_if_needed(const std::set<std::string>& spare);
  // Every entry on disk, least recently used first, equal uses in byte order of their names.
  std::vector<AnalysisCacheEntryInfo> entries_by_last_use();
  // Removes ".tmp-" folders in which nothing changed for `age_seconds`, except those this process is writing.
  void remove_stale_temporary_folders(double age_seconds);

 private:
  std::map<std::string, std::int64_t>& loaded_sizes();  // with the lock held
  std::int64_t scanned_size(const std::filesystem::path& path) const;

  const std::filesystem::path root_;
  const std::int64_t limit_;
  const DateClock clock_;

  mutable std::mutex mutex_;
  std::optional<std::map<std::string, std::int64_t>> sizes_;  // by entry name, loaded once by a scan
  std::map<std::string, Date> touched_;                       // uses recorded in this process
  std::set<std::filesystem::path> in_progress_;
};

}  // namespace corvelin
