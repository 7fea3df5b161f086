#include "core/history/history_log.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/append_line.h"
#include "core/files/atomic_write.h"
#include "core/files/file_descriptor.h"
#include "core/files/linked_state_folder.h"
#include "core/files/package_modes.h"
#include "core/files/read_whole_file.h"
#include "core/json/obj.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/text/path_parts.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view fallback_file_name = "history.jsonl";

// The pieces between line feeds, empty ones left out.
std::vector<std::string_view> lines_of(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t feed = bytes.find('\n');
    const std::string_view line = bytes.substr(0, feed);
    if (!line.empty()) lines.push_back(line);
    if (feed == std::string_view::npos) break;
    bytes.remove_prefix(feed + 1);
  }
  return lines;
}

// Reads up to `length` bytes at `offset`; fewer when the file ends sooner. None on a read error.
std::optional<std::string> read_at(int fd, std::uint64_t offset, std::uint64_t length) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

// The line's "revision" when the line is a JSON object holding an integer one; nothing else of the
// line needs to read.
std::optional<std::int64_t> revision_in(std::string_view line) {
  Result<Json, DecodeError> json = parse_bytes(line);
  if (!json) return std::nullopt;
  Result<Obj, DecodeError> o = Obj::of(*json);
  if (!o) return std::nullopt;
  Result<std::int64_t, DecodeError> revision = o->req<std::int64_t>("revision");
  if (!revision) return std::nullopt;
  return *revision;
}

// The whole lines among the file's last `length` bytes (the first, cut by the window, left out); none
// when the file cannot be read or a link stands at its name.
std::optional<std::string> whole_lines_of_tail(const fs::path& path, std::uint64_t length) {
  if (has_nul_byte(path)) return std::nullopt;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t from = size > length ? size - length : 0;
  std::optional<std::string> bytes = read_at(fd.get(), from, size - from);
  if (!bytes) return std::nullopt;
  if (from > 0) bytes->erase(0, std::min(bytes->size(), bytes->find('\n') + 1));
  return bytes;
}

}  // namespace

EditHistoryLog EditHistoryLog::create(const fs::path& path, mode_t mode) {
  const std::optional<fs::path> file = file_name_of(path);
  std::string name = file && utf8::is_valid(file->native()) ? file->native() : std::string(fallback_file_name);
  fs::path folder = parent_or_dot(path);
  if (folder.empty()) folder = ".";
  return EditHistoryLog(std::move(name), std::make_shared<const FolderAnchor>(FolderAnchor::create(std::move(folder))),
                        mode);
}

fs::path EditHistoryLog::file_path() const { return folder_->url() / name_; }

bool EditHistoryLog::linked() const { return !refuse_linked_state_folder(folder_->url()); }

void EditHistoryLog::append(const HistoryRecord& record) const {
  try {
    if (linked()) return;
    std::string line = to_compact(JsonCodec<HistoryRecord>::write(record));
    line.push_back('\n');
    const fs::path path = file_path();
    std::error_code ignored;
    make_package_folders(path.parent_path(), ignored);
    // The log never reports a failed write: recording history never fails an edit.
    (void)append_line(path, line, mode_, LineSync::none);
  } catch (const std::exception&) {
    // Out of memory or a path the library refuses: the record is lost, the step stands.
  }
}

std::vector<HistoryRecord> EditHistoryLog::records() const {
  std::vector<HistoryRecord> out;
  try {
    if (linked()) return out;
    const Result<std::string, std::error_code> bytes = read_file_within(file_path(), max_file_bytes);
    if (!bytes) return out;
    for (std::string_view line : lines_of(*bytes)) {
      Result<Json, DecodeError> json = parse_bytes(line);
      if (!json) continue;
      Result<HistoryRecord, DecodeError> record = JsonCodec<HistoryRecord>::read(*json);
      if (record) out.push_back(std::move(*record));
    }
  } catch (const std::exception&) {
    // A file too large to hold reads as what was gathered so far.
  }
  return out;
}

std::optional<std::int64_t> EditHistoryLog::last_revision() const {
  try {
    const fs::path path = file_path();
    if (has_nul_byte(path) || linked()) return std::nullopt;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);

    std::uint64_t window = tail_window;
    while (true) {
      const std::uint64_t from = window < size ? size - window : 0;
      const std::optional<std::string> bytes = read_at(fd.get(), from, size - from);
      if (!bytes) return std::nullopt;
      std::vector<std::string_view> lines = lines_of(*bytes);
      // A window that starts inside the file may start inside a line.
      if (from > 0 && !lines.empty()) lines.erase(lines.begin());
      for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (const std::optional<std::int64_t> revision = revision_in(*line)) return revision;
      }
      if (from == 0) return std::nullopt;
      window = window > size / 4 ? size : window * 4;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void EditHistoryLog::trim() const {
  try {
    if (linked()) return;
    const fs::path path = file_path();
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size <= trim_limit) return;
    if (size > max_file_bytes) {
      if (const std::optional<std::string> tail = whole_lines_of_tail(path, trim_limit / 2))
        (void)write_atomically(*tail, path, mode_);
      return;
    }
    const Result<std::string, std::error_code> bytes = read_file_within(path, max_file_bytes);
    if (!bytes) return;
    const std::vector<std::string_view> lines = lines_of(*bytes);
    std::string kept;
    for (std::size_t i = lines.size() - lines.size() / 2; i < lines.size(); ++i) {
      kept.append(lines[i]);
      kept.push_back('\n');
    }
    (void)write_atomically(kept, path, mode_);
  } catch (const std::exception&) {
    // Too large to hold: left as it is until the next opening.
  }
}

}  // namespace corvelin
