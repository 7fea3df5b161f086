/*
 * Stores analysis results as folders that become visible by a single rename, and deletes the
 * oldest when their total size passes a limit. A job calls begin, writes into the folder it gets,
 * then calls commit, or discard to give up. The disk is the record of what exists; memory holds
 * entry sizes, recent uses and the folders being written, all under one mutex. That mutex is not
 * recursive, so methods release it before calling others that lock it. Names starting with a dot
 * are left out of the size and eviction scans, which keeps unfinished and half-deleted folders out
 * of the accounting.
 */
#include "media/analysis/analysis_cache.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/files/modification_date.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/sync_to_disk.h"
#include "core/hash/sha256.h"
#include "core/json/enum_words.h"
#include "core/json/writer.h"
#include "format/values/uuid.h"
#include "media/analysis/cache_files.h"
#include "media/analysis/io_error.h"
#include "media/io/facts/error_text.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

// Other code here decides whether an entry exists by this name alone, so the manifest must be
// written after the job's own files.
constexpr std::string_view kManifestName = "entry.json";
// The leading dot matters: the scans skip dotted names, and the sweep looks for this exact prefix.
constexpr std::string_view kTemporaryPrefix = ".tmp-";
// Recording a use again within this many seconds leaves the folder's date alone.
constexpr double kUseSpacing = 60;
// 0001-01-01: the last use of a folder whose date cannot be read, older than anything real.
constexpr Date kLongAgo{-63'114'076'800};

// The size scan, the eviction list and the sweep walk this array; a kind left out of it would take
// up disk space without being counted or deleted.
constexpr std::array kAllKinds = {AnalysisKind::thumbnails,    AnalysisKind::waveform,   AnalysisKind::loudness,
                                  AnalysisKind::proxy,         AnalysisKind::transcript, AnalysisKind::matte,
                                  AnalysisKind::isolatedVoice, AnalysisKind::converted};

// This "kind/key" text is the key of sizes_ and touched_ and the form evict_if_needed expects in
// its spare set, so they must all be built here.
std::string entry_name(AnalysisKind kind, std::string_view key) { return fmt::format("{}/{}", word_of(kind), key); }

MediaError not_stored(AnalysisKind kind, const std::error_code& error) {
  return MediaError::failed(
      fmt::format("Couldn't store the {} result ({})", word_of(kind), media_probe::strerror(error)));
}

// The manifest's contents are not examined, so even an empty "entry.json" makes an entry present.
bool is_present(const fs::path& entry) {
  struct stat metadata {};
  return ::lstat((entry / kManifestName).c_str(), &metadata) == 0;
}

Result<void, std::error_code> write_file(const fs::path& path, std::string_view bytes) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the bytes
  // cannot land in the link's target.
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.get() < 0) return unexpected(last_os_error());
  if (Result<void, std::error_code> written = write_all(fd.get(), bytes); !written) return written;
  ::fsync(fd.get());
  // Closed by hand because some file systems report a failed write only at close; a destructor
  // could not return that error.
  if (fd.close() != 0) return unexpected(last_os_error());
  return {};
}

// The listed files and every folder that holds them reach the disk before the rename publishes them.
void sync_entry(const fs::path& folder, const std::vector<cache_files::CacheFile>& files) {
  // A set, because files that share a folder would otherwise have it synced once per file.
  std::set<std::string> subfolders;
  for (const cache_files::CacheFile& file : files) {
    sync_to_disk(folder / project_folder::path_of_text(file.name));
    // Collects each parent on the way down: "a/b/c.bin" gives "a" and "a/b".
    for (std::size_t slash = file.name.find('/'); slash != std::string::npos; slash = file.name.find('/', slash + 1))
      subfolders.insert(file.name.substr(0, slash));
  }
  for (const std::string& subfolder : subfolders) sync_to_disk(folder / project_folder::path_of_text(subfolder));
  // The manifest is not among the listed files: write_file has flushed its contents, and syncing
  // this folder covers its directory entry.
  sync_to_disk(folder);
}

}  // namespace

Json CacheManifest::to_json() const {
  Array listed;
  for (const std::string& file : files) listed.emplace_back(file);
  // The members are added in byte order of their names, the order the text is meant to have; put a
  // new one in its sorted place.
  std::vector<Member> members;
  members.push_back({"algorithmVersion", Json(algorithmVersion)});
  members.push_back({"bytes", Json(bytes)});
  members.push_back({"created", created.to_iso_json()});
  members.push_back({"files", Json(std::move(listed))});
  members.push_back({"fingerprint", Json(fingerprint)});
  members.push_back({"key", Json(key)});
  members.push_back({"kind", Json(word_of(kind))});
  members.push_back({"settings", Json(settings)});
  members.push_back({"source", Json(source)});
  return Json(Object::from_members(std::move(members)));
}

std::string CacheManifest::text() const { return to_string_escaping_slashes(to_json(), true); }

AnalysisCache::AnalysisCache(fs::path root, std::int64_t limit, DateClock clock)
    : root_(std::move(root)), limit_(limit), clock_(std::move(clock)) {}

std::string AnalysisCache::key(std::string_view fingerprint, AnalysisKind kind, std::int64_t algorithm_version,
                               std::string_view settings) {
  // The bars keep neighbouring parts apart: version 1 with settings "23" gives "1|23", version 12
  // with settings "3" gives "12|3". Changing this format changes the keys, so results already on
  // disk would no longer be found.
  return sha256_hex(fmt::format("{}|{}|{}|{}", fingerprint, word_of(kind), algorithm_version, settings));
}

fs::path AnalysisCache::entry_url(AnalysisKind kind, std::string_view key) const {
  return root_ / word_of(kind) / project_folder::path_of_text(key);
}

bool AnalysisCache::contains(AnalysisKind kind, std::string_view key) const { return is_present(entry_url(kind, key)); }

std::optional<fs::path> AnalysisCache::lookup(AnalysisKind kind, std::string_view key) {
  fs::path entry = entry_url(kind, key);
  // Presence is checked on disk each time, since another process may have added or deleted the
  // entry.
  if (!is_present(entry)) return std::nullopt;
  const Date now = clock_();
  const std::string name = entry_name(kind, key);
  {
    std::lock_guard lock(mutex_);
    const auto touched = touched_.find(name);
    // With a use recorded at second 0, lookups at 30 and 59.5 return here, and one at 61 dates the
    // folder again.
    if (touched != touched_.end() && now.seconds - touched->second.seconds < kUseSpacing) return entry;
    // Recorded before the folder is dated, so a second thread arriving now takes the early return.
    // The slower disk call then runs without the lock.
    touched_[name] = now;
  }
  (void)fingerprint::set_modification_date(entry, now);
  // Failing to date the folder does not fail the lookup; the entry merely looks older to eviction.
  return entry;
}

Result<AnalysisCachePending, MediaError> AnalysisCache::begin(AnalysisKind kind, std::string_view key) {
  // Sixteen characters of the key help a reader of the folder; the UUID is what separates two jobs
  // working on the same key. A shorter key is used whole.
  const std::string name = fmt::format("{}{}-{}", kTemporaryPrefix, key.substr(0, 16), format::Uuid::new_v4().text());
  // Placed in the same kind folder as the final entry, so that commit's rename stays within one
  // directory.
  fs::path folder = root_ / word_of(kind) / project_folder::path_of_text(name);
  std::error_code error;
  make_package_folders(folder, error);
  if (error) return unexpected(io_error(error));
  {
    std::lock_guard lock(mutex_);
    // From here the sweep leaves this folder alone until commit or discard takes it out of the
    // set.
    in_progress_.insert(folder);
  }
  return AnalysisCachePending{std::string(key), std::move(folder), kind};
}

Result<fs::path, MediaError> AnalysisCache::commit(const AnalysisCachePending& pending, std::string_view fingerprint,
                                                   std::int64_t algorithm_version, std::string_view settings,
                                                   std::string_view source) {
  // Its destructor runs on each return below, successful or not. It takes the mutex itself, so no
  // lock in commit may last until the function returns.
  struct LeaveInProgress {
    AnalysisCache& cache;
    const fs::path& folder;
    ~LeaveInProgress() {
      std::lock_guard lock(cache.mutex_);
      cache.in_progress_.erase(folder);
    }
  } leave{*this, pending.folder};

  // Listed before the manifest is written, so "entry.json" is neither in the list nor in the byte
  // count.
  Result<std::vector<cache_files::CacheFile>, std::error_code> files = cache_files::files(pending.folder);
  if (!files) return unexpected(io_error(files.error()));
  CacheManifest manifest;
  manifest.algorithmVersion = algorithm_version;
  for (const cache_files::CacheFile& file : *files) {
    manifest.bytes += file.size;
    manifest.files.push_back(file.name);
  }
  // Sorted so that the manifest does not depend on the order in which the folder walk found the
  // files.
  std::sort(manifest.files.begin(), manifest.files.end());
  manifest.created = clock_();
  manifest.fingerprint = fingerprint;
  manifest.key = pending.key;
  manifest.kind = pending.kind;
  manifest.settings = settings;
  manifest.source = source;
  if (Result<void, std::error_code> written = write_file(pending.folder / kManifestName, manifest.text()); !written)
    return unexpected(io_error(written.error()));
  // Each job writes its files in its own way; in a private package the entry is as private as its project.
  restrict_to_package(pending.folder);
  sync_entry(pending.folder, *files);

  const fs::path entry = entry_url(pending.kind, pending.key);
  // Renaming a folder onto an empty one replaces it, but a folder with anything in it makes the
  // call fail. A complete entry holds at least its manifest, so it cannot be overwritten here.
  if (::rename(pending.folder.c_str(), entry.c_str()) != 0) {
    // Saved at once, because the lstat inside is_present may overwrite errno.
    const std::error_code error = last_os_error();
    if (is_present(entry)) {
      // Another writer published the same result first.
      cache_files::remove_item(pending.folder);
      return entry;
    }
    // Just these two codes mean that a non-empty folder occupies the place; after other errors,
    // deleting the target would not help.
    if (error != std::errc::file_exists && error != std::errc::directory_not_empty)
      return unexpected(not_stored(pending.kind, error));
    // A folder without a manifest is in the way: an interrupted write of long ago.
    delete_folder(entry);
    if (::rename(pending.folder.c_str(), entry.c_str()) != 0)
      return unexpected(not_stored(pending.kind, last_os_error()));
  }
  // The rename is a change to the parent folder, so that folder must be synced for the new name to
  // survive a power loss.
  sync_to_disk(entry.parent_path());

  struct stat metadata {};
  // scanned_size counts "entry.json" as well, so its size is added here to make both ways of
  // measuring agree.
  const std::int64_t manifest_size =
      ::lstat((entry / kManifestName).c_str(), &metadata) == 0 ? static_cast<std::int64_t>(metadata.st_size) : 0;
  // Also passed to the eviction below as spared, so a result larger than the whole limit still
  // survives its own commit.
  const std::string name = entry_name(pending.kind, pending.key);
  {
    std::lock_guard lock(mutex_);
    // Before the first scan there is nothing to update: the scan will find this entry on disk.
    // Assigning rather than adding is right when the key already had a size.
    if (sizes_) (*sizes_)[name] = manifest.bytes + manifest_size;
  }
  (void)evict_if_needed({name});
  return entry;
}

void AnalysisCache::discard(const AnalysisCachePending& pending) {
  // Deleted while still in the in-progress set, so a sweep that starts meanwhile leaves the folder
  // alone. After a failed commit the set no longer holds it, and the erase does nothing.
  cache_files::remove_item(pending.folder);
  std::lock_guard lock(mutex_);
  in_progress_.erase(pending.folder);
}

void AnalysisCache::remove(AnalysisKind kind, std::string_view key) {
  delete_folder(entry_url(kind, key));
  std::lock_guard lock(mutex_);
  // Without this the deleted bytes would still count towards the limit and push out other entries
  // too early.
  if (sizes_) sizes_->erase(entry_name(kind, key));
}

void AnalysisCache::delete_folder(const fs::path& folder) {
  const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path("/");
  // Staying under the same parent keeps this a plain rename. The entry disappears from lookups in
  // one step, instead of keeping its manifest while its files go one by one.
  const fs::path aside = parent / fmt::format("{}evicted-{}", kTemporaryPrefix, format::Uuid::new_v4().text());
  // When the rename fails, the folder is removed where it stands.
  cache_files::remove_item(::rename(folder.c_str(), aside.c_str()) == 0 ? aside : folder);
}

std::int64_t AnalysisCache::scanned_size(const fs::path& path) const {
  struct stat metadata {};
  // lstat does not follow links, so a link in an entry's place counts 0, as does a stray file.
  if (::lstat(path.c_str(), &metadata) != 0 || !S_ISDIR(metadata.st_mode)) return 0;
  std::vector<cache_files::CacheFile> files;
  if (!cache_files::collect_files(path, "", files)) return 0;
  std::int64_t total = 0;
  for (const cache_files::CacheFile& file : files) total += file.size;
  return total;
}

std::map<std::string, std::int64_t>& AnalysisCache::loaded_sizes() {
  // The scan happens once, with the caller's lock held, so other threads wait for it. Afterwards
  // commit, remove and eviction keep the map up to date.
  if (!sizes_) {
    std::map<std::string, std::int64_t> sizes;
    for (const AnalysisKind kind : kAllKinds) {
      const fs::path folder = root_ / word_of(kind);
      const Result<std::vector<std::string>, std::error_code> names = cache_files::directory_names(folder);
      // A kind that has no folder yet simply contributes nothing.
      if (!names) continue;
      for (const std::string& name : *names)
        if (!name.starts_with('.'))
          sizes[entry_name(kind, name)] = scanned_size(folder / project_folder::path_of_text(name));
    }
    // Assigned when the scan is complete, because a set sizes_ is what marks the work as done.
    sizes_ = std::move(sizes);
  }
  return *sizes_;
}

std::vector<AnalysisCacheEntryInfo> AnalysisCache::entries_by_last_use() {
  std::vector<AnalysisCacheEntryInfo> entries;
  for (const AnalysisKind kind : kAllKinds) {
    const fs::path folder = root_ / word_of(kind);
    const Result<std::vector<std::string>, std::error_code> names = cache_files::directory_names(folder);
    if (!names) continue;
    for (const std::string& name : *names) {
      if (name.starts_with('.')) continue;
      AnalysisCacheEntryInfo info;
      info.name = entry_name(kind, name);
      info.folder = folder / project_folder::path_of_text(name);
      std::optional<std::int64_t> known;
      {
        // Held just for this map search; the disk reads around it run unlocked, so callers must
        // not hold the mutex.
        std::lock_guard lock(mutex_);
        if (sizes_)
          if (const auto it = sizes_->find(info.name); it != sizes_->end()) known = it->second;
      }
      info.size = known ? *known : scanned_size(info.folder);
      // An entry whose date cannot be read sorts first and is therefore the first to be evicted.
      info.last_use = fingerprint::modification_date_of(info.folder).value_or(kLongAgo);
      entries.push_back(std::move(info));
    }
  }
  std::sort(entries.begin(), entries.end(), [](const AnalysisCacheEntryInfo& a, const AnalysisCacheEntryInfo& b) {
    // Equal dates fall back to the name, which makes the order of eviction repeatable.
    if (a.last_use != b.last_use) return a.last_use < b.last_use;
    return a.name < b.name;
  });
  return entries;
}

std::vector<std::string> AnalysisCache::evict_if_needed(const std::set<std::string>& spare) {
  std::int64_t total = 0;
  {
    std::lock_guard lock(mutex_);
    // This call also fills sizes_, which the erase further down relies on.
    for (const auto& [name, size] : loaded_sizes()) total += size;
  }
  std::vector<std::string> deleted;
  if (total <= limit_) return deleted;
  // With limit 15, four entries of 10 and one of them spared, the total goes 40, 30, 20, 10 and
  // the loop stops after three deletions.
  for (const AnalysisCacheEntryInfo& entry : entries_by_last_use()) {
    if (total <= limit_) break;
    // A spared entry still counts in the total, so the others may all go without the limit being
    // reached.
    if (spare.contains(entry.name)) continue;
    delete_folder(entry.folder);
    {
      std::lock_guard lock(mutex_);
      sizes_->erase(entry.name);
    }
    deleted.push_back(entry.name);
    total -= entry.size;  // also when the delete failed: the next scan counts what is left
  }
  return deleted;
}

void AnalysisCache::remove_stale_temporary_folders(double age_seconds) {
  std::set<fs::path> in_progress;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the slow walk over the disk runs without the lock.
    in_progress = in_progress_;
  }
  const double cutoff = clock_().seconds - age_seconds;
  for (const AnalysisKind kind : kAllKinds) {
    const fs::path folder = root_ / word_of(kind);
    const Result<std::vector<std::string>, std::error_code> names = cache_files::directory_names(folder);
    if (!names) continue;
    for (const std::string& name : *names) {
      if (name.size() <= 4 || !name.starts_with(kTemporaryPrefix)) continue;
      const fs::path path = folder / project_folder::path_of_text(name);
      if (in_progress.contains(path)) continue;
      // Writing into an existing file does not change the folder's own date, so the newest date
      // found inside counts too. An unreadable date starts at kLongAgo and thus looks abandoned.
      Date newest = fingerprint::modification_date_of(path).value_or(kLongAgo);
      (void)cache_files::newest_inside(path, newest);
      if (newest.seconds < cutoff) cache_files::remove_item(path);
    }
  }
}

}  // namespace corvelin
