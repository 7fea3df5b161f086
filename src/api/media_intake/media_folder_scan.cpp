/*
 * Compares the media files on disk with the project's items and reports what is kept, relinked,
 * skipped or missing. scan_report first walks the folder and queues each file with the item that
 * claims it, then adds items whose files lie where the walk does not go. Only when the queue is
 * complete is it known which items are missing, and only then does examine reuse or probe each
 * file. A new file may then take over a missing item, and finish_scan gets the filled report last.
 */
#include "api/media_intake/media_folder_scan.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "api/media_intake/package_folders.h"
#include "core/files/fingerprint.h"
#include "core/json/utf8.h"

namespace corvelin::media_scan {

namespace fs = std::filesystem;
using media_scanner::ProbedFile;
using project_folder::path_string;
using project_folder::ProjectFolder;

namespace {

// The budget is passed by reference, so all levels of the recursion draw on one count. When it
// runs out, each caller also stops at its next entry.
void walk_within(const fs::path& folder, std::vector<fs::path>& out, std::int64_t& budget) {
  std::error_code error;
  // The error_code forms report a failure instead of throwing, so a folder that can't be opened
  // adds nothing and the walk goes on with its siblings.
  fs::directory_iterator it(folder, error);
  if (error) return;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    // Hidden and non-media entries count too, since this comes before the filters. The entry that
    // brings the budget to 0 is not looked at: a budget of 3 covers two entries.
    if (--budget < 1) return;
    const fs::directory_entry& entry = *it;
    const std::string name = utf8::lossy(entry.path().filename().string());
    if (name.starts_with('.')) continue;
    std::error_code type_error;
    // symlink_status describes the link itself, so a link to a folder is not a directory here and
    // is never entered. That also keeps loops of links from trapping the walk.
    const fs::file_status own = entry.symlink_status(type_error);
    if (type_error) continue;
    if (fs::is_directory(own)) {
      if (!media_scanner::is_skipped_folder(name) && !package_folders::is_package(name))
        walk_within(entry.path(), out, budget);
      continue;
    }
    if (!media_scanner::media_kind_for_path(path_string(entry.path()))) continue;
    // Only for a link is the target's status asked. A dangling link, or one to a folder with a
    // media name, fails this test.
    const bool counts =
        fs::is_regular_file(own) || (fs::is_symlink(own) && fs::is_regular_file(entry.status(type_error)));
    if (counts) out.push_back(project_folder::standardized(entry.path()));
  }
}

// The properties a kept item must have for its kind so that nothing needs probing again.
bool complete(ScanJobs& jobs, const fs::path& file, const MediaItem& item) {
  switch (item.kind) {
    case MediaKind::video:
      // Alpha video needs one more fact: either its undecodable codec is already recorded, or the
      // jobs confirm that the file decodes. The order of the tests means the jobs are asked only
      // when nothing else settles it.
      return item.duration && item.width && item.height &&
             (!item.hasAlpha || item.undecodableCodec || jobs.is_decodable(file));
    case MediaKind::audio: return item.duration.has_value();
    case MediaKind::image: return item.width && item.height;
  }
  return false;
}

// A dangling link or a failed lookup counts as absent, so its item ends up missing.
bool exists_following_links(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// One queued file: where it lies, its path in stored form, and a copy of the item that claims it,
// or nothing for a new file.
struct Examination {
  fs::path file;
  std::string stored;
  std::optional<MediaItem> known;
};

}  // namespace

namespace media_files {
void walk(const fs::path& folder, std::vector<fs::path>& out) {
  std::int64_t budget = kEntryBudget;
  walk_within(folder, out, budget);
}
}  // namespace media_files

std::vector<fs::path> media_files_of(const fs::path& folder) {
  std::vector<fs::path> files;
  media_files::walk(folder, files);
  std::vector<std::pair<std::string, fs::path>> keyed;
  keyed.reserve(files.size());
  // The text is made before the path is moved: std::move only casts, and the move itself happens
  // inside emplace_back, after path_string has returned. Keeping the text saves making it anew for
  // each comparison.
  for (fs::path& f : files) keyed.emplace_back(path_string(f), std::move(f));
  // Byte order puts "A.mov" before "A/z.mov", because "." (0x2E) is less than "/" (0x2F).
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<fs::path> out;
  out.reserve(keyed.size());
  for (auto& [text, path] : keyed) out.push_back(std::move(path));
  return out;
}

// Reuse needs a fingerprint that parses, an unchanged size and date, and a complete item; if one
// fails, the file is probed. The stat check comes before complete, which may have to ask the jobs
// about decoding.
FileOutcome examine(ScanJobs& jobs, const fs::path& file, const std::string& stored,
                    const std::optional<MediaItem>& known) {
  if (known && known->fingerprint) {
    const std::optional<fingerprint::Fingerprint> print = fingerprint::Fingerprint::parse(*known->fingerprint);
    if (print && print->matches_stat(file) && complete(jobs, file, *known)) {
      ProbedFile reused;
      reused.item = *known;
      // The item may spell its path differently, as "./shared.mov" does for "shared.mov". The
      // reused item takes the stored form, while previous keeps the old spelling.
      reused.item.path = stored;
      reused.previous = *known;
      reused.fingerprint = print;
      return Reused{std::move(reused)};
    }
  }
  auto probed = jobs.probe_scanned(file, stored, known);
  if (!probed) return Skipped{stored, std::move(probed.error()), known};
  return Probed{std::move(*probed)};
}

media_scanner::ScanReport scan_report(ScanJobs& jobs, const ProjectFolder& folder,
                                      const std::vector<MediaItem>& media) {
  const std::vector<fs::path> files = media_files_of(folder.folder());

  // Keyed by the normalised stored path. emplace keeps the first of two items on one file, so the
  // second is never found here and ends up missing. The pointers lead into media, which must stay
  // unchanged during the scan.
  std::map<std::string, const MediaItem*> index;
  for (const MediaItem& item : media) index.emplace(folder.path(folder.url(item)), &item);
  std::set<std::string> live_photo_videos;
  for (const MediaItem& item : media)
    if (item.livePhotoVideo) live_photo_videos.insert(folder.path(folder.url_for_path(*item.livePhotoVideo)));
  std::set<std::string> found;
  std::set<std::string> seen;
  std::vector<Examination> examinations;

  for (const fs::path& file : files) {
    std::string stored = folder.path(file);
    std::optional<MediaItem> known;
    // The index is asked before the Live Photo set, so a video that has an item of its own is
    // still examined as that item.
    if (auto it = index.find(stored); it != index.end()) {
      found.insert(it->second->id);
      known = *it->second;
    } else if (live_photo_videos.contains(stored)) {
      continue;  // it belongs to a picture's item
    }
    seen.insert(stored);
    examinations.push_back({file, std::move(stored), std::move(known)});
  }
  // Items whose files lie outside the folder, or where the walk does not go.
  for (const MediaItem& item : media) {
    if (found.contains(item.id)) continue;
    const fs::path location = folder.url(item);
    std::string stored = folder.path(location);
    // Another item has already claimed this file, so this one stays out of found and is reported
    // missing.
    if (seen.contains(stored)) continue;
    if (!exists_following_links(location)) continue;
    found.insert(item.id);
    seen.insert(stored);
    examinations.push_back({location, std::move(stored), item});
  }

  media_scanner::ScanReport report;
  std::vector<MediaItem> missing;
  for (const MediaItem& item : media)
    if (!found.contains(item.id)) missing.push_back(item);

  std::vector<ProbedFile> probed_files;
  for (const Examination& e : examinations) {
    FileOutcome outcome = examine(jobs, e.file, e.stored, e.known);
    if (auto* probed = std::get_if<Probed>(&outcome)) {
      ProbedFile file = std::move(probed->file);
      // Only a file that no item claims may take over a missing one.
      if (!e.known) {
        const auto renamed = std::find_if(missing.begin(), missing.end(), [&](const MediaItem& m) {
          return media_scanner::rename_matches(m, file.fingerprint);
        });
        if (renamed != missing.end()) {
          // The order matters: the new path is read from file.item before relinked replaces it,
          // and erase comes last because it invalidates renamed. Once erased, the item can't be
          // given to a second file with the same content.
          report.relinked.push_back({renamed->id, renamed->path, file.item.path});
          file.item = media_scanner::relinked(*renamed, file.item);
          file.previous = *renamed;
          missing.erase(renamed);
        }
      }
      probed_files.push_back(std::move(file));
    } else if (auto* reused = std::get_if<Reused>(&outcome)) {
      probed_files.push_back(std::move(reused->file));
    } else {
      Skipped& skipped = std::get<Skipped>(outcome);
      report.skipped.push_back({skipped.path, skipped.reason});
      // A file that can't be probed keeps its item unchanged in the report's media; without an
      // item it is listed only as skipped.
      if (skipped.known) {
        ProbedFile kept;
        kept.item = *skipped.known;
        kept.previous = *skipped.known;
        probed_files.push_back(std::move(kept));
      }
    }
  }
  // Moved only after the loop, since each rename takes an item out of missing.
  report.missing = std::move(missing);
  for (const ProbedFile& f : probed_files) report.media.push_back(f.item);
  jobs.finish_scan(report, probed_files, folder);
  return report;
}

}  // namespace corvelin::media_scan
