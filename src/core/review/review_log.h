#pragma once
// The review log: one project's list of agents' edits that the person has not reviewed yet, oldest
// first, kept in the project's state folder as "{stem}.review.json". The file is the JSON layer's
// pretty form with keys sorted and "/" left unescaped; a log without entries is never written.
//
// Loading never fails. A file that exists but cannot be read or does not decode is moved aside to
// "{name}.unreadable" (numbered when taken) with one line on standard error, and the log starts
// empty: the next save would otherwise replace what was there. Through a linked state folder
// (refuse_linked_state_folder) nothing is read, kept aside or written, and a link at the log's name is not
// followed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/types.h>

#include "core/json/decode_error.h"
#include "core/result.h"
#include "core/review/review_records.h"
#include "core/time/date.h"

namespace corvelin {

struct ReviewLog {
  // A larger file is taken for damaged: a log that the recorder keeps pruned holds far less.
  static constexpr std::size_t max_file_bytes = 64 * 1024 * 1024;

  std::int64_t version = 1;  // written back as read; nothing depends on it
  std::vector<ReviewEntry> entries;

  // The log in the file; an empty log of version 1 when there is none or it is set aside.
  static ReviewLog load(const std::filesystem::path& path);
  // The log of a file's bytes: "version" 1 and "entries" empty when missing or null.
  static Result<ReviewLog, DecodeError> decode(std::string_view bytes);
  // The file's bytes.
  std::string encode() const;
  // Writes the file atomically, creating its folder, or deletes it when the log has no entries (a
  // missing file is fine then). A new file gets `mode` (before the process's file-mode mask): a project's
  // log takes the project file's bits (ProjectFile::sidecar_mode). Returns the file system's error unchanged.
  Result<void, std::error_code> save(const std::filesystem::path& path, mode_t mode = 0644) const;

  // Appends the entry of an edit from `before` to `after` and returns true, unless the author is empty,
  // "user" or "system", an entry of the same revision, label and author exists, or the review diff of the
  // two projects finds nothing. The date (now when none is given) is taken down to its whole second.
  bool record(std::string_view label, std::string_view author, std::int64_t revision, std::optional<Date> date,
              const Project& before, const Project& after);

  friend bool operator==(const ReviewLog&, const ReviewLog&) = default;
};

}  // namespace corvelin
