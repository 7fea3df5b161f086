#pragma once
// What an archive run decides before it copies anything: the project files it handles, one job for every
// file it places, and the plan that holds them with the case-blind names claimed in the target folder.
// Also the stop control a run shares with whoever may ask it to end, and the small path helpers the
// archiver's modules share.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/archive/archive_manifest.h"
#include "api/archive/archive_request.h"
#include "api/errors/service_error.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/time/date.h"

namespace corvelin {

struct EditBatch;

// Asks a run to stop: shared by the run and whoever may stop it (another thread). The run reads the flag
// before each file, before each further name it tries, and the file copier reads it per chunk.
class ArchiveControl {
 public:
  ArchiveControl() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  void stop() const { flag_->store(true, std::memory_order_release); }
  bool stopped() const { return flag_->load(std::memory_order_acquire); }
  // The flag as the file copier takes it.
  std::shared_ptr<const std::atomic<bool>> flag() const { return flag_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

// The refusal of a run asked to stop.
ServiceError archive_cancelled();

// One progress report: the last message, the fraction done and the files finished of all.
struct ArchiveProgress {
  std::string message;
  double fraction = 0;
  std::int64_t files_done = 0;
  std::int64_t total_files = 0;
};
using ArchiveObserver = std::function<void(const ArchiveProgress&)>;

// Applies one batch to the open project: its new revision, or the refusal ("staleRevision" when the
// expected revision is no longer current).
using EditApplier = std::function<Result<std::int64_t, ServiceError>(const EditBatch&)>;

// One project file the run handles: the open project first, then the other project files of its folder.
struct ProjectEntry {
  Project project;
  std::filesystem::path file;
  std::int64_t revision = 0;
  bool open = false;
};

// One use of one file by a project.
struct Reference {
  std::string path;  // exactly as the project stores it
  std::string used_by;
  std::int64_t clips = 0;
  ArchivedKind kind = ArchivedKind::media;

  friend bool operator==(const Reference&, const Reference&) = default;
};

// One file the run places.
struct Job {
  std::filesystem::path source;
  std::string original;
  std::string planned;  // relative to the target folder
  std::string final;    // after the name claims; the copying may change it again
  std::vector<std::string> used_by;
  std::optional<std::string> sha256;
  std::optional<std::filesystem::path> staged;
  std::int64_t bytes = 0;
  Date modified;
  bool cache = false;
  ArchivedFileOutcome outcome = ArchivedFileOutcome::planned;
  ArchivedKind kind = ArchivedKind::media;

  static Job create(ArchivedKind kind, std::filesystem::path source, std::string original, std::string planned,
                    std::int64_t bytes, bool cache, Date modified);
};

struct InFolderReference {
  std::string relative;  // to the project folder
  bool plain = false;    // the stored text already is that relative path
};

struct Plan {
  project_folder::ProjectFolder project_folder = project_folder::ProjectFolder::create({});
  std::string real_project_folder;
  std::filesystem::path target_folder;
  std::vector<ProjectEntry> entries;
  std::vector<Job> folder_jobs;
  std::vector<Job> outside_jobs;
  std::vector<MissingFile> missing;
  std::vector<ArchivedFont> fonts;
  std::vector<LeftOut> left_out;
  std::vector<std::string> warnings;
  std::optional<ArchiveManifest> target_manifest;
  std::optional<ArchiveManifest> project_folder_manifest;
  std::map<std::string, std::size_t> sources;        // resolved source text to its outside job
  std::map<std::string, std::string> claimed_names;  // folded target-relative path to the resolved source
  std::map<std::string, std::size_t> stored_paths;   // stored path text to the outside job now holding it
  std::map<std::string, InFolderReference> in_folder_references;
  std::set<std::string> walked_names;               // folded planned paths of folder jobs
  std::map<std::string, std::string> link_targets;  // link's relative path to its target's resolved text
  bool archive_mode = true;

  // A name in the target folder for the source: the wanted path, else the wanted path with " 2", " 3"...
  // before its extension. Names are compared folded to lower case; the same source always gets the same
  // name, two sources never share one. A name the target folder holds as a regular file of the same size
  // is taken (whether it is the same content is judged when copying).
  std::string claim(const std::string& wanted, const std::string& source, std::int64_t bytes);
};

namespace archive_plan {

// The path with every link resolved, as text; none when it doesn't resolve.
std::optional<std::string> real_path(const std::filesystem::path& path);
// Whether the text begins with the folder's text and a "/".
bool is_inside(std::string_view path, std::string_view folder);
// Not empty, not beginning with "/" or "~", and every part between slashes non-empty and not "." or "..".
bool is_plain_relative(std::string_view text);
// The text up to its last "/" ("/" when that is the first character, empty when there is none).
std::string parent_text(std::string_view text);
// The base and the name joined by one "/"; the name alone when the base is empty.
std::string appending(std::string_view base, std::string_view name);
// Full Unicode lower-casing: how names in a target folder are compared.
std::string folded(std::string_view text);

}  // namespace archive_plan
}  // namespace corvelin
