#pragma once
// The media scan of a project folder: the media files it holds set against the project's media items.
// A file whose item still matches its fingerprint's size and date (and is complete for its kind) is kept
// as it was; any other file is probed; items whose file is gone are missing, unless a new file proves by
// its fingerprint to be theirs under another name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "media/io/probe/media_scanner.h"

namespace corvelin::media_scan {

// What a scan asks of the media jobs that run it.
class ScanJobs {
 public:
  virtual ~ScanJobs() = default;
  // A probed file for the scan, or the reason it could not be probed.
  virtual Result<media_scanner::ProbedFile, std::string> probe_scanned(const std::filesystem::path& file,
                                                                       const std::string& stored,
                                                                       const std::optional<MediaItem>& known) = 0;
  virtual bool is_decodable(const std::filesystem::path& file) = 0;
  // Completes the report (take pairing, camera notes and the like) from the probed files.
  virtual void finish_scan(media_scanner::ScanReport& report, const std::vector<media_scanner::ProbedFile>& probed,
                           const project_folder::ProjectFolder& folder) = 0;
};

// Entries one walk looks at before it stops: a scan of a huge folder stays bounded.
inline constexpr std::int64_t kEntryBudget = 500000;

namespace media_files {
// Appends the media files under the folder, depth first, in directory order, standardised. Hidden names,
// skipped folders, package folders and links to folders are passed over; a link to a media file counts.
void walk(const std::filesystem::path& folder, std::vector<std::filesystem::path>& out);
}  // namespace media_files

// walk, then sorted by path text (bytes; a prefix first).
std::vector<std::filesystem::path> media_files_of(const std::filesystem::path& folder);

struct Probed {
  media_scanner::ProbedFile file;
};
struct Reused {
  media_scanner::ProbedFile file;
};
struct Skipped {
  std::string path;  // stored
  std::string reason;
  std::optional<MediaItem> known;
};
using FileOutcome = std::variant<Probed, Reused, Skipped>;

FileOutcome examine(ScanJobs& jobs, const std::filesystem::path& file, const std::string& stored,
                    const std::optional<MediaItem>& known);

media_scanner::ScanReport scan_report(ScanJobs& jobs, const project_folder::ProjectFolder& folder,
                                      const std::vector<MediaItem>& media);

}  // namespace corvelin::media_scan
