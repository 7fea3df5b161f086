/*
 * Moves the review log between memory and its file, and decides which edits enter it. Loading
 * passes the bytes through decode and turns failures into an empty log, with keep_unreadable
 * moving a damaged file out of the way first. Saving goes through encode and an atomic write, or
 * deletes the file when no entries are left. Both check for a linked folder before they touch the
 * file.
 */
#include "core/review/review_log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/linked_state_folder.h"
#include "core/files/package_modes.h"
#include "core/files/read_whole_file.h"
#include "core/files/set_aside.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/review/edit_author.h"
#include "core/review/review_diff.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

// Keeps the damaged file for whoever wants to look at it, and says so once.
void keep_unreadable(const fs::path& path, std::string_view reason) {
  // A failed move is only reported, so load goes on with an empty log in both cases.
  const Result<fs::path, std::error_code> aside = set_aside(path);
  if (aside) {
    fmt::print(stderr, "The review log {} could not be read ({}); it was kept as {}.\n", path.string(), reason,
               aside->string());
  } else {
    fmt::print(stderr, "The review log {} could not be read ({}) nor kept aside ({}); the next save replaces it.\n",
               path.string(), reason, aside.error().message());
  }
}

bool is_missing(const std::error_code& error) {
  // The second code arises when a parent in the path is a plain file; no log can exist there
  // either.
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// The log's folder is a linked state folder: nothing is read, kept aside or written through it.
bool in_linked_folder(const fs::path& path) {
  const fs::path folder = path.parent_path();
  // A bare file name has no parent folder to check.
  return !folder.empty() && !refuse_linked_state_folder(folder);
}

}  // namespace

ReviewLog ReviewLog::load(const fs::path& path) {
  try {
    if (in_linked_folder(path)) return ReviewLog{};
    const Result<std::string, std::error_code> bytes = read_file_within(path, max_file_bytes);
    if (!bytes && bytes.error() == std::errc::file_too_large) {
      keep_unreadable(path, fmt::format("larger than {}", size_cap_text(max_file_bytes)));
      return ReviewLog{};
    }
    if (!bytes) {
      // A missing file is normal, since save deletes the file of an empty log, so it causes no
      // message.
      if (!is_missing(bytes.error())) keep_unreadable(path, bytes.error().message());
      return ReviewLog{};
    }
    Result<ReviewLog, DecodeError> log = decode(*bytes);
    if (!log) {
      keep_unreadable(path, log.error().to_string());
      return ReviewLog{};
    }
    return std::move(*log);
  } catch (const std::exception& failure) {
    // Out of memory while reading a huge document: damaged as far as the log can tell.
    keep_unreadable(path, failure.what());
    return ReviewLog{};
  }
}

Result<ReviewLog, DecodeError> ReviewLog::decode(std::string_view bytes) {
  const Json json = TRY(parse_bytes(bytes));
  const Obj o = TRY(Obj::of(json));
  ReviewLog log;
  // Only a missing or null field gets the default; one of the wrong type, such as the version as a
  // string, fails the whole decode.
  log.version = TRY(o.get_or<std::int64_t>("version", std::int64_t{1}));
  log.entries = TRY(o.get_or<std::vector<ReviewEntry>>("entries", std::vector<ReviewEntry>{}));
  return log;
}

std::string ReviewLog::encode() const {
  return to_pretty(Json::from(ObjOut().put("version", version).put("entries", entries)));
}

Result<void, std::error_code> ReviewLog::save(const fs::path& path, mode_t mode) const {
  if (in_linked_folder(path)) return unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
  if (entries.empty()) {
    struct stat st {};
    // lstat does not follow a link, so a link whose target is gone still counts as present, and
    // unlink then removes the link and not its target.
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (::unlink(path.c_str()) != 0) return unexpected(std::error_code(errno, std::generic_category()));
    return {};
  }
  std::error_code error;
  if (const fs::path folder = path.parent_path(); !folder.empty()) make_package_folders(folder, error);
  // error is still clear when the path has no folder, so this one check serves both cases.
  if (error) return unexpected(error);
  return write_atomically(encode(), path, mode);
}

bool ReviewLog::record(std::string_view label, std::string_view author, std::int64_t revision, std::optional<Date> date,
                       const Project& before, const Project& after) {
  if (author.empty() || author == edit_author::user || author == edit_author::system) return false;
  const bool recorded = std::any_of(entries.begin(), entries.end(), [&](const ReviewEntry& entry) {
    return entry.revision == revision && entry.label == label && entry.author == author;
  });
  // Checked ahead of the diff, so recording the same step again costs no comparison of the
  // projects.
  if (recorded) return false;
  ReviewChanges changes = review_diff::between(before, after);
  if (changes.added.empty() && changes.changed.empty() && changes.transitions.empty() && changes.removals.empty())
    return false;
  Date when = date.value_or(Date::now());
  // The shift makes the cut fall on whole Unix seconds. With a whole-number offset, 10.75 becomes
  // 10 and -0.25 becomes -1, as floor goes down and not toward zero.
  when.seconds = std::floor(when.seconds + Date::unix_offset) - Date::unix_offset;
  entries.push_back(ReviewEntry::create(revision, std::string(label), std::string(author), std::move(changes), when));
  return true;
}

}  // namespace corvelin
