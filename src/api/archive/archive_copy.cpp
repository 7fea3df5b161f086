/*
 * Brings a plan's files into the target folder one job at a time, writing the final name, outcome
 * and hash back into each job. Each file is hashed, copied to a temporary name beside its
 * destination and checked there, so a partial copy doesn't appear under a final name. In archive
 * mode it is moved into place at once; otherwise it stays staged until move_staged runs after
 * place_all. The Placer records the temporaries, staged moves and folders it makes, and discard
 * uses those records to undo them. Meter turns the same steps into progress.
 */
#include "api/archive/archive_copy.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/text/path_parts.h"

namespace corvelin::archive_copy {

namespace fs = std::filesystem;
using project_folder::path_string;

namespace {

// Keeps a cancelled run apart from a real failure, which would otherwise both reach the caller as
// an internal error.
ServiceError copier_failure(const CopyError& error) {
  return error.cancelled ? archive_cancelled() : ServiceError::create(ServiceErrorCode::internalError, error.message);
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// A link counts as present even when its target is gone, so its name isn't treated as free.
bool exists_unfollowed(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// The total is at least 1, so an empty plan doesn't divide by zero when the fraction is worked
// out.
Meter::Meter(ArchiveObserver observer, std::int64_t total_units, std::int64_t total_files)
    : observer_(std::move(observer)), total_units_(std::max<std::int64_t>(total_units, 1)), total_files_(total_files) {}

// The message is kept, because later updates from follow repeat it until the next step begins.
void Meter::say(std::string message) {
  message_ = std::move(message);
  send(true);
}

void Meter::send(bool force) {
  if (!observer_) return;
  const double fraction = static_cast<double>(done_units_) / static_cast<double>(total_units_);
  const auto now = std::chrono::steady_clock::now();
  // An unforced update is dropped only when it is both small and early: less than half a percent
  // further and under 250 ms since the last one sent. A slow copy therefore still reports by time
  // and a fast one by distance.
  if (!force && last_time_ && fraction - last_fraction_ < 0.005 && now - *last_time_ < std::chrono::milliseconds(250))
    return;
  last_fraction_ = fraction;
  last_time_ = now;
  observer_(ArchiveProgress{message_, fraction, files_done_, total_files_});
}

// Takes an absolute position, not an increment. Progress never moves back and never passes the
// total.
void Meter::follow(std::int64_t units) {
  done_units_ = std::min(std::max(done_units_, units), total_units_);
  send(false);
}

// Jumps to the end of the file's share however little work it took: a reused file that starts at
// 300 with a weight of 90 ends at 390. The comparison is written as a subtraction so that the sum
// can't overflow.
void Meter::finished_file(std::int64_t start_units, std::int64_t weight) {
  const std::int64_t end = start_units > total_units_ - weight ? total_units_ : start_units + weight;
  done_units_ = std::max(done_units_, std::min(end, total_units_));
  send(false);
  ++files_done_;
  send(true);
}

// A file with a hash is passed over up to three times: reading, copying and checking. One of 100
// bytes weighs 300, with the copy starting at 100 and the check at 200, the offsets place uses. A
// cache file is only copied and weighs its size. An empty file counts as 1 byte.
std::int64_t weight_of(const Job& job) {
  const std::int64_t bytes = std::max<std::int64_t>(job.bytes, 1);
  if (job.cache) return bytes;
  return bytes > INT64_MAX / 3 ? INT64_MAX : bytes * 3;
}

// Goes from cheap tests to dear ones: kind and size, then the manifest's word, then reading the
// file. Without a hash to compare, as for cache files, equal size is enough.
Result<bool, ServiceError> same_content(const CancelFlag& stop, const fs::path& path, std::string_view name,
                                        std::int64_t size, const std::optional<std::string>& sha256,
                                        const std::optional<ArchiveManifest>& manifest) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return false;
  if (!sha256) return true;
  if (manifest) {
    const std::optional<ArchiveManifestEntry> entry = manifest->entry(name);
    if (entry && entry->sha256 == sha256 && entry->bytes == size && entry->modified) {
      // Both dates are cut to whole milliseconds, as the disk may keep finer ones: 5 s and
      // 123'456'789 ns become 5123. A date that differs doesn't mean other content; it only means
      // the file has to be hashed.
      const double vouched = std::floor((entry->modified->seconds + Date::unix_offset) * 1000);
      const double on_disk = static_cast<double>(st.st_mtim.tv_sec) * 1000 + std::floor(st.st_mtim.tv_nsec / 1e6);
      if (vouched == on_disk) return true;
    }
  }
  auto hashed = file_copier::sha256(path, stop, {});
  if (!hashed) return unexpected(copier_failure(hashed.error()));
  return *hashed == *sha256;
}

namespace {

// Adds up the same weights that finish reports, so the last file brings the meter to its total.
std::int64_t total_units(const Plan& plan) {
  std::int64_t total = 0;
  for (const std::vector<Job>* jobs : {&plan.folder_jobs, &plan.outside_jobs})
    for (const Job& job : *jobs) total = total > INT64_MAX - weight_of(job) ? INT64_MAX : total + weight_of(job);
  return total;
}

}  // namespace

// The plan is held by reference and its jobs are changed in place, so it must outlive the Placer.
// The progress total is taken here, so jobs added later would not be counted.
Placer::Placer(Plan& plan, CancelFlag stop, bool clone_files, ArchiveObserver observer, CopyHooks hooks)
    : plan_(plan),
      stop_(std::move(stop)),
      clone_files_(clone_files),
      hooks_(std::move(hooks)),
      meter_(std::move(observer), total_units(plan),
             static_cast<std::int64_t>(plan.folder_jobs.size() + plan.outside_jobs.size())) {}

// A run may come without a stop flag, and then it never counts as stopped.
bool Placer::stopped() const { return stop_ && stop_->load(std::memory_order_acquire); }

// The first failure ends the run and leaves the temporaries recorded for discard.
Result<void, ServiceError> Placer::place_all() {
  for (Job& job : plan_.folder_jobs) TRY(place(job));
  for (Job& job : plan_.outside_jobs) TRY(place(job));
  return {};
}

void Placer::finish(Job& job, std::string final, ArchivedFileOutcome outcome, std::optional<std::string> sha256,
                    std::int64_t start_units) {
  job.final = std::move(final);
  job.outcome = outcome;
  job.sha256 = std::move(sha256);
  meter_.finished_file(start_units, weight_of(job));
}

Result<void, ServiceError> Placer::place(Job& job) {
  const std::int64_t b = job.bytes;
  // The position at the start of this job. The steps below report their progress as offsets from
  // it.
  const std::int64_t u = meter_.done_units();
  if (stopped()) return unexpected(archive_cancelled());
  const std::string display = job.kind == ArchivedKind::folder ? job.planned : last_path_component(job.original);

  std::optional<std::string> sha;
  if (!job.cache) {
    meter_.say(fmt::format("Reading {}", display));
    auto hashed = file_copier::sha256(job.source, stop_,
                                      [&](std::uint64_t d) { meter_.follow(u + static_cast<std::int64_t>(d)); });
    if (!hashed) return unexpected(copier_failure(hashed.error()));
    sha = std::move(*hashed);
  }
  if (stopped()) return unexpected(archive_cancelled());

  // Tries one name after another until the file is placed or an equal one is found. n grows only
  // when the name belongs to different content.
  for (std::int64_t n = 1;;) {
    const std::string candidate = file_copier::alongside(job.planned, n);
    const std::string key = archive_plan::folded(candidate);
    if (const auto taken = taken_.find(key); taken != taken_.end()) {
      // Two jobs with the same name and the same hash share one file. Without a hash equality
      // can't be shown, so a cache file moves on to another name.
      if (sha && taken->second == sha) {
        finish(job, candidate, ArchivedFileOutcome::reused, sha, u);
        return {};
      }
      ++n;
      if (stopped()) return unexpected(archive_cancelled());
      continue;
    }
    const fs::path destination = plan_.target_folder / candidate;
    if (exists_unfollowed(destination)) {
      const bool same = TRY(same_content(stop_, destination, candidate, b, sha, plan_.target_manifest));
      if (same) {
        taken_[key] = sha;
        finish(job, candidate, ArchivedFileOutcome::reused, sha, u);
        return {};
      }
      ++n;
      if (stopped()) return unexpected(archive_cancelled());
      continue;
    }
    TRY(make_folders(destination.parent_path()));
    const fs::path temporary = file_copier::temporary_url(destination);

    // A temporary file may be left from an interrupted run. It is used instead of a new copy if
    // its size and hash match the source; without a hash it is removed.
    bool leftover_taken = false;
    if (exists_unfollowed(temporary)) {
      const std::optional<FileFacts> facts = file_copier::file_info(temporary);
      if (sha && facts && static_cast<std::int64_t>(facts->size) == b) {
        auto hashed = file_copier::sha256(temporary, stop_, {});
        if (!hashed) return unexpected(copier_failure(hashed.error()));
        leftover_taken = *hashed == *sha;
      }
      if (!leftover_taken) remove_quietly(temporary);
    }
    // Recorded before the copy starts, so discard also finds a copy that failed halfway.
    temporaries_.push_back(temporary);

    ArchivedFileOutcome outcome = ArchivedFileOutcome::copied;
    if (!leftover_taken) {
      meter_.say(fmt::format("Copying {}", display));
      // The copy's share follows the reading share. A cache file wasn't read first, so its copy
      // starts at the job's own beginning.
      const std::int64_t base = u + (sha ? b : 0);
      auto copied = file_copier::copy(job.source, temporary, clone_files_, stop_,
                                      [&](std::uint64_t d) { meter_.follow(base + static_cast<std::int64_t>(d)); });
      if (!copied) return unexpected(copier_failure(copied.error()));
      if (hooks_.after_copy) hooks_.after_copy(temporary);
      // This is the only check a clone or a cache file gets, as the hash check below passes over
      // both.
      const std::optional<FileFacts> facts = file_copier::file_info(temporary);
      if (!facts || static_cast<std::int64_t>(facts->size) != b) {
        remove_quietly(temporary);
        return unexpected(ServiceError::create(
            ServiceErrorCode::internalError,
            fmt::format("The copy of {} came out a different size, so it was thrown away and the archive stopped. "
                        "Nothing in the project changed; try again.",
                        path_string(job.source))));
      }
      // A clone shares the source's blocks: reading it back would read the source again.
      if (*copied && sha) {
        meter_.say(fmt::format("Checking {}", display));
        auto hashed = file_copier::sha256(
            temporary, stop_, [&](std::uint64_t d) { meter_.follow(u + 2 * b + static_cast<std::int64_t>(d)); });
        if (!hashed) return unexpected(copier_failure(hashed.error()));
        if (*hashed != *sha) {
          remove_quietly(temporary);
          return unexpected(ServiceError::create(
              ServiceErrorCode::internalError,
              fmt::format("The copy of {} didn't match the original (its SHA-256 differs), so it was thrown away "
                          "and the archive stopped. Nothing in the project changed; try again.",
                          path_string(job.source))));
        }
      }
      // Set while the copy still has its temporary name, so it has its date when it takes the
      // final one.
      file_copier::keep_date(temporary, job.modified);
      outcome = *copied ? ArchivedFileOutcome::copied : ArchivedFileOutcome::cloned;
    }

    if (plan_.archive_mode) {
      if (hooks_.before_move) hooks_.before_move(destination);
      auto moved = file_copier::move_into_place(temporary, destination);
      if (!moved) return unexpected(ServiceError::create(ServiceErrorCode::internalError, moved.error()));
      if (!*moved) {
        // Something came to the name meanwhile: judge it as any file found there.
        remove_quietly(temporary);
        // n is unchanged, so the next pass finds the newcomer at this same name and either reuses
        // it or moves on.
        continue;
      }
      // The file now has its final name and is in neither list, so discard leaves files placed in
      // archive mode where they are.
      temporaries_.pop_back();
    } else {
      job.staged = temporary;
    }
    taken_[key] = sha;
    finish(job, candidate, outcome, sha, u);
    return {};
  }
}

// Gives the staged files their final names. Jobs that reused a file have nothing staged and are
// skipped. A name may have been taken since place chose it, so each move can fail and be judged
// again.
Result<void, ServiceError> Placer::move_staged() {
  for (Job& job : plan_.outside_jobs) {
    if (!job.staged) continue;
    std::string name = job.final;
    for (std::int64_t next = 2;;) {
      const fs::path destination = plan_.target_folder / name;
      if (hooks_.before_move) hooks_.before_move(destination);
      auto moved = file_copier::move_into_place(*job.staged, destination);
      if (!moved) return unexpected(ServiceError::create(ServiceErrorCode::internalError, moved.error()));
      if (*moved) {
        // Recorded for discard. An equal file found at the name is not, since this run didn't put
        // it there.
        moved_.push_back(destination);
        break;
      }
      const bool same = TRY(same_content(stop_, destination, name, job.bytes, job.sha256, plan_.target_manifest));
      if (same) {
        remove_quietly(*job.staged);
        break;
      }
      // Built from job.final and not from the last name tried, so the numbers don't pile up on
      // each other.
      name = file_copier::alongside(job.final, next++);
    }
    job.final = std::move(name);
    job.staged.reset();
  }
  return {};
}

Result<void, ServiceError> Placer::make_folders(const fs::path& folder) {
  // Most files of a run land in folders already seen: one look at the disk a folder.
  if (!ready_folders_.insert(folder).second) return {};
  std::vector<fs::path> missing;
  // Notes which folders are missing before they are created, so that discard removes only those.
  // If just the target exists, "media/a" yields "media/a" and then "media". The root is its own
  // parent, hence the break.
  for (fs::path at = folder; !at.empty() && !exists_unfollowed(at); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    // Forgotten again so that a later call tries anew instead of taking the folder as ready.
    ready_folders_.erase(folder);
    return unexpected(ServiceError::from(error));
  }
  folders_.insert(folders_.end(), missing.begin(), missing.end());
  return {};
}

// Files go before folders, because fs::remove deletes a folder only when it is empty. Failures are
// ignored, so one stubborn file doesn't keep the rest from being removed.
void Placer::discard() {
  for (const fs::path& temporary : temporaries_) remove_quietly(temporary);
  temporaries_.clear();
  for (const fs::path& placed : moved_) remove_quietly(placed);
  moved_.clear();
  for (Job& job : plan_.outside_jobs) job.staged.reset();
  // Deepest first (a folder's path is longer than its parent's); a folder that holds anything else stays.
  std::sort(folders_.begin(), folders_.end(),
            [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
  for (const fs::path& folder : folders_) {
    std::error_code ignored;
    fs::remove(folder, ignored);
  }
  folders_.clear();
  // Folders believed ready may be gone now, so a later make_folders has to look at the disk again.
  ready_folders_.clear();
}

}  // namespace corvelin::archive_copy
