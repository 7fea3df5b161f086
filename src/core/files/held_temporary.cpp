#include "core/files/held_temporary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/ids/random.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/path_parts.h"

namespace corvelin {

namespace {

constexpr std::string_view kMark = ".corvelin-";
constexpr std::string_view kLockWord = "lock-";
constexpr std::size_t kTokenLength = 16;
// Fresh tokens tried when a name is taken (it never is, but a folder can hold anything).
constexpr int kNameTries = 8;

bool is_token(std::string_view text) {
  return text.size() == kTokenLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f'); });
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The lock of the marked temporary, tried without waiting: an open descriptor holding it when nobody else did
// (or an invalid one when there is no lock file: nobody can be holding it), none when it is held or can't be tried.
std::optional<FileDescriptor> free_lock(const std::filesystem::path& lock) {
  FileDescriptor fd(::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return FileDescriptor(-1);
    return std::nullopt;
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return fd;
}

// Unlinks the name when it still names the file open as `fd`.
void unlink_if_still(const std::filesystem::path& path, int fd) {
  struct stat open_facts {};
  struct stat named_facts {};
  if (::fstat(fd, &open_facts) != 0 || ::lstat(path.c_str(), &named_facts) != 0) return;
  if (same_file(open_facts, named_facts)) ::unlink(path.c_str());
}

// A file or a link: what a temporary is. A folder at a marked name is nobody's to remove here.
bool is_file_or_link(const std::filesystem::path& path) {
  struct stat facts {};
  return ::lstat(path.c_str(), &facts) == 0 && (S_ISREG(facts.st_mode) || S_ISLNK(facts.st_mode));
}

// At most `most` bytes of the UTF-8 text from its start, never ending inside a character; at least one byte, so a
// marked name keeps a name before its mark.
std::string leading_bytes(std::string_view text, std::size_t most) {
  most = std::max<std::size_t>(most, 1);
  if (text.size() <= most) return std::string(text);
  std::size_t end = most;
  while (end > 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// The name a temporary carries before its mark, cut to `room` bytes when longer. A name that is itself a marked
// temporary's (the gathering file of a movie that is being written under a marked name) keeps its own marks and
// gives up bytes of the name inside them, so a sweep still tells whose temporary it is.
std::string fitted_name(const std::string& name, std::size_t room) {
  if (name.size() <= room) return name;
  if (const std::optional<MarkedTemporary> inner = marked_temporary_parts(name); inner && !inner->lock) {
    const std::size_t marks = name.size() - inner->name.size();
    const std::string extension = inner->extension.empty() ? std::string() : "." + std::string(inner->extension);
    if (room > marks)
      return fmt::format(".{}{}{}{}", leading_bytes(inner->name, room - marks), kMark, inner->token, extension);
  }
  return leading_bytes(name, room);
}

}  // namespace

bool is_kept_extension(std::string_view extension) {
  return !extension.empty() && std::all_of(extension.begin(), extension.end(), is_ascii_alnum);
}

std::optional<MarkedTemporary> marked_temporary_parts(std::string_view file_name) {
  if (!file_name.starts_with('.')) return std::nullopt;
  const std::size_t mark = file_name.rfind(kMark);
  if (mark == std::string_view::npos || mark <= 1) return std::nullopt;
  MarkedTemporary parts{file_name.substr(1, mark - 1), file_name.substr(mark + kMark.size()), {}, false};
  if (parts.token.starts_with(kLockWord)) {
    parts.token.remove_prefix(kLockWord.size());
    parts.lock = true;
    if (!is_token(parts.token)) return std::nullopt;
    return parts;
  }
  if (parts.token.size() > kTokenLength) {
    if (parts.token[kTokenLength] != '.') return std::nullopt;
    parts.extension = parts.token.substr(kTokenLength + 1);
    if (!is_kept_extension(parts.extension)) return std::nullopt;
    parts.token = parts.token.substr(0, kTokenLength);
  }
  if (!is_token(parts.token)) return std::nullopt;
  return parts;
}

bool hold_new_file(int fd, const std::filesystem::path& path) {
  // A file system without such locks (some network ones) leaves the file unheld; sweeps there find no lock they
  // can take, so they leave it alone too.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat open_facts {};
  struct stat named_facts {};
  return ::fstat(fd, &open_facts) == 0 && ::lstat(path.c_str(), &named_facts) == 0 &&
         same_file(open_facts, named_facts);
}

bool remove_unless_held(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    // A link holds no lock; a file that can't be opened can't be tried, so it stays.
    struct stat facts {};
    if (errno == ELOOP && ::lstat(path.c_str(), &facts) == 0 && S_ISLNK(facts.st_mode))
      return ::unlink(path.c_str()) == 0;
    return false;
  }
  struct stat facts {};
  if (::fstat(fd.get(), &facts) != 0 || S_ISDIR(facts.st_mode)) return false;
  // Only a regular file is written, and locked, by a writer.
  if (S_ISREG(facts.st_mode) && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  unlink_if_still(path, fd.get());
  return true;
}

HeldTemporary::HeldTemporary(const std::filesystem::path& target) {
  const std::filesystem::path folder = parent_or_dot(target);
  const std::optional<std::filesystem::path> name = file_name_of(target);
  const std::optional<std::filesystem::path> extension = extension_of(target);
  // An extension that leaves no room for a name within a file name's length is not kept.
  const std::size_t marks = 1 + kMark.size() + kTokenLength;
  const bool kept = extension && is_kept_extension(extension->native()) &&
                    marks + 1 + extension->native().size() + 1 <= kLongestFileName;
  const std::optional<std::filesystem::path> stem = kept ? stem_of(target) : name;
  const std::string extension_text = kept ? "." + extension->native() : std::string();
  // Whatever the target's name, the temporary's and its lock's names stay within a file name's length: the name
  // before the mark gives up what they would pass it by.
  const std::size_t room = kLongestFileName - marks - std::max(kLockWord.size(), extension_text.size());
  const std::string stem_text = fitted_name(stem ? utf8::lossy(stem->native()) : std::string("file"), room);
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::string token = fmt::format("{:016x}", random_u64());
    path_ = folder / fmt::format(".{}{}{}{}", stem_text, kMark, token, extension_text);
    lock_path_ = folder / fmt::format(".{}{}{}{}", stem_text, kMark, kLockWord, token);
    if (has_nul_byte(lock_path_)) return;
    // The lock file comes first and the temporary after it, so a temporary without a lock is one whose writer
    // is gone.
    int fd = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT) {
      // The folder isn't there yet: its writer would make it on the way to the temporary (a download does, once
      // the answer comes), and a temporary made there without its lock would be any sweep's to take.
      std::error_code made;
      std::filesystem::create_directories(folder, made);
      if (!made) fd = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;  // no room, or a folder that can't be made: the temporary can't be made either, and its writer
               // fails on that
    }
    struct stat taken {};
    const bool held = hold_new_file(fd, lock_path_);
    if (held && ::lstat(path_.c_str(), &taken) != 0) {
      lock_fd_ = fd;
      return;
    }
    // The temporary's name is taken: this lock file is nobody's, so it goes before the next name is tried.
    if (held) unlink_if_still(lock_path_, fd);
    ::close(fd);
  }
}

HeldTemporary::HeldTemporary(HeldTemporary&& other) noexcept
    : path_(std::move(other.path_)),
      lock_path_(std::move(other.lock_path_)),
      lock_fd_(std::exchange(other.lock_fd_, -1)) {}

HeldTemporary::~HeldTemporary() {
  if (lock_fd_ < 0) return;
  // Removed while still held, so a sweep never finds it free with the writer still on its way out.
  unlink_if_still(lock_path_, lock_fd_);
  ::close(lock_fd_);
}

void remove_unheld_temporaries_in(const std::filesystem::path& folder,
                                  const std::function<bool(const MarkedTemporary&)>& ours) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : folder, error);
  if (error) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    const std::filesystem::path path = it->path();
    const std::string entry = path.filename().native();
    const std::optional<MarkedTemporary> parts = marked_temporary_parts(entry);
    if (!parts) continue;
    if (parts->lock) {
      // A lock file nobody holds belongs to a writer that is gone.
      if (std::optional<FileDescriptor> lock = free_lock(path); lock && lock->get() >= 0)
        unlink_if_still(path, lock->get());
      continue;
    }
    if (ours && !ours(*parts)) continue;
    const std::filesystem::path lock_path =
        path.parent_path() / fmt::format(".{}{}{}{}", parts->name, kMark, kLockWord, parts->token);
    std::optional<FileDescriptor> lock = free_lock(lock_path);
    if (!lock || !is_file_or_link(path)) continue;
    ::unlink(path.c_str());
    if (lock->get() >= 0) unlink_if_still(lock_path, lock->get());
  }
}

}  // namespace corvelin
