#pragma once
// The history log beside a project: an append-only JSON Lines file, one compact record a line, that
// outlives the open project. It only grows, one line per append, until it is halved at an opening.
//
// The log never reports a file-system error: recording history must not make an edit fail, and a
// damaged line costs only that line. Nothing is buffered and no handle is kept between calls. Through a
// linked state folder nothing is read or written.
//
// Copies of a log share its folder anchor and name the same file; the file follows its folder when the
// folder is moved while the project is open.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "core/files/folder_anchor.h"
#include "core/history/history_record.h"

namespace corvelin {

class EditHistoryLog {
 public:
  // A log grown past this many bytes is halved when it is opened for recording.
  static constexpr std::uintmax_t trim_limit = 25'165'824;
  // How much of the file's end `last_revision` reads first; it widens fourfold while no line is found.
  static constexpr std::size_t tail_window = 65'536;
  // A larger file is never read whole: `records` reads nothing of it and `trim` keeps only its end.
  static constexpr std::uintmax_t max_file_bytes = std::uintmax_t{256} << 20;

  // The log of the file at `path`. A path without a file name, or whose file name is not UTF-8, uses
  // "history.jsonl" in the path's folder; a path without a folder uses ".". Touches no file. A new or
  // trimmed file gets `mode` (before the process's file-mode mask): a project's log takes the project
  // file's bits (ProjectFile::sidecar_mode).
  static EditHistoryLog create(const std::filesystem::path& path, mode_t mode = 0644);

  const std::string& name() const { return name_; }
  // The file at the folder's present path.
  std::filesystem::path file_path() const;

  // Writes the record as one line, first ending a line that a crash left unfinished. Creates the
  // folder and the file when missing.
  void append(const HistoryRecord& record) const;
  // Every record that reads, oldest first; lines that do not read are skipped. None for a file larger
  // than `max_file_bytes`.
  std::vector<HistoryRecord> records() const;
  // The integer "revision" of the last line that has one, read from the end of the file without
  // reading a large file whole.
  std::optional<std::int64_t> last_revision() const;
  // Keeps the newer half of the lines when the file is larger than `trim_limit`, replacing the file
  // atomically; of a file larger than `max_file_bytes`, the whole lines of its last `trim_limit / 2`
  // bytes.
  void trim() const;

 private:
  // The folder is a linked state folder (refuse_linked_state_folder): nothing is read or written through it.
  bool linked() const;

  EditHistoryLog(std::string name, std::shared_ptr<const FolderAnchor> folder, mode_t mode)
      : name_(std::move(name)), folder_(std::move(folder)), mode_(mode) {}

  std::string name_;
  std::shared_ptr<const FolderAnchor> folder_;
  mode_t mode_;
};

}  // namespace corvelin
