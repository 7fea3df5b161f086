#pragma once
// Putting a plan's files in place: each source is hashed, copied (or cloned) to a hidden
// ".{name}.vantle-copy" beside its place, checked by size and by SHA-256 against the source, given the
// source's date and only then moved onto its name, never replacing anything. A place holding the same
// content is reused; other content sends the copy on to the name with " 2", " 3"... A consolidating run
// keeps every copy hidden until all are made and checked, then moves them together.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/archive/archive_plan.h"
#include "api/errors/service_error.h"
#include "api/session/file_copier.h"
#include "core/result.h"

namespace corvelin::archive_copy {

// The progress of a run in units: every byte of a job counts three times (the source read, the copy and
// the read of the copy), once for a cache file.
class Meter {
 public:
  Meter(ArchiveObserver observer, std::int64_t total_units, std::int64_t total_files);
  void say(std::string message);
  // Unless forced, only when the fraction grew by 0.5 % or a quarter of a second passed.
  void send(bool force);
  // Done units follow a running copy or read, never going back and never beyond the total.
  void follow(std::int64_t units);
  void finished_file(std::int64_t start_units, std::int64_t weight);

  std::int64_t done_units() const { return done_units_; }
  std::int64_t total_units() const { return total_units_; }
  std::int64_t files_done() const { return files_done_; }

 private:
  std::string message_;
  ArchiveObserver observer_;
  std::int64_t total_units_ = 1;
  std::int64_t total_files_ = 0;
  std::int64_t done_units_ = 0;
  std::int64_t files_done_ = 0;
  double last_fraction_ = -1;
  std::optional<std::chrono::steady_clock::time_point> last_time_;
};

std::int64_t weight_of(const Job& job);

// Whether the file at `path` (named `name` in the target folder) is the one wanted: a regular file of
// the size, and, when a hash is given, vouched for by the manifest (hash, size and date to the
// millisecond) or hashed here.
Result<bool, ServiceError> same_content(const CancelFlag& stop, const std::filesystem::path& path,
                                        std::string_view name, std::int64_t size,
                                        const std::optional<std::string>& sha256,
                                        const std::optional<ArchiveManifest>& manifest);

// Where tests step in: after a copy is made (before its checks) and before a copy is moved onto its name.
struct CopyHooks {
  std::function<void(const std::filesystem::path& temporary)> after_copy;
  std::function<void(const std::filesystem::path& destination)> before_move;
};

class Placer {
 public:
  Placer(Plan& plan, CancelFlag stop, bool clone_files, ArchiveObserver observer, CopyHooks hooks = {});

  // Every folder job, then every outside job; the first failure stops.
  Result<void, ServiceError> place_all();
  // A consolidating run's hidden copies onto their names, after every one was made and checked.
  Result<void, ServiceError> move_staged();
  // After a failure: removes the hidden copies this run made, in a consolidating run the copies it moved
  // into place, and the folders it made for them that are empty again, so the project folder is as it was.
  void discard();

  Meter& meter() { return meter_; }

 private:
  Result<void, ServiceError> place(Job& job);
  void finish(Job& job, std::string final, ArchivedFileOutcome outcome, std::optional<std::string> sha256,
              std::int64_t start_units);
  bool stopped() const;
  // create_directories, remembering the folders it made for discard.
  Result<void, ServiceError> make_folders(const std::filesystem::path& folder);

  Plan& plan_;
  CancelFlag stop_;
  bool clone_files_ = true;
  CopyHooks hooks_;
  Meter meter_;
  std::map<std::string, std::optional<std::string>> taken_;  // folded name to the hash placed there
  std::vector<std::filesystem::path> temporaries_;           // hidden copies this run made
  std::vector<std::filesystem::path> moved_;                 // consolidated copies moved into place
  std::vector<std::filesystem::path> folders_;               // folders made for copies, deepest first
  std::set<std::filesystem::path> ready_folders_;            // folders known to exist
};

}  // namespace corvelin::archive_copy
