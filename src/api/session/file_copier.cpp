/*
 * Copies, clones, hashes and dates media files on Linux, with cancellation and byte progress. copy
 * runs up to two attempts, each a single pass that creates the destination, fills it by clone or
 * by chunks, and then sets mode, attributes and times. A copy can be made at temporary_url and
 * then brought to its final name by move_into_place, which doesn't replace a file already there.
 * Inside a pass errors travel as errno values, and the public functions turn them into readable
 * texts.
 */
#include "api/session/file_copier.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "api/session/lock_sys.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/set_aside.h"
#include "core/hash/sha256.h"
#include "core/json/utf8.h"

namespace corvelin {

namespace {

// Also the longest stretch of data handled between two looks at the cancel flag.
constexpr std::size_t kChunk = 8 * 1024 * 1024;

// An empty flag means the work can't be cancelled.
bool cancelled(const CancelFlag& cancel) { return cancel && cancel->load(); }

// A path holding a NUL becomes the empty path, which fails like a missing file.
const char* c_path(const std::filesystem::path& path) {
  return path.native().find('\0') == std::string::npos ? path.c_str() : "";
}

// Owns one descriptor and closes it on every return path. Copying is disabled because two owners
// would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Copies the extended attributes; a destination that can't hold them fails the pass.
int copy_xattrs(int from, int to) {
  const ssize_t size = ::flistxattr(from, nullptr, 0);
  // A source file system without extended attributes has nothing to copy, so this counts as
  // success.
  if (size < 0) return errno == ENOTSUP ? 0 : errno;
  std::vector<char> names(static_cast<std::size_t>(size));
  const ssize_t got = ::flistxattr(from, names.data(), names.size());
  if (got < 0) return errno;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
    const char* name = names.data() + at;
    // The list is a run of NUL-terminated names, so each step skips the name and its terminator.
    at += std::strlen(name) + 1;
    const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    // An attribute that can't be read is skipped; only a failure to write one ends the pass.
    if (length < 0) continue;
    value.resize(static_cast<std::size_t>(length));
    const ssize_t read = ::fgetxattr(from, name, value.data(), value.size());
    if (read < 0) continue;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(read), 0) != 0) return errno;
  }
  return 0;
}

// The data, chunk by chunk, checking the cancel flag before each: 0, ECANCELED or the failing errno.
int copy_data(int from, int to, const CancelFlag& cancel, const CopyProgress& progress) {
  std::uint64_t done = 0;
  bool kernel_copy = true;
  std::vector<char> buffer;
  for (;;) {
    if (cancelled(cancel)) return ECANCELED;
    ssize_t n = -1;
    if (kernel_copy) {
      n = ::copy_file_range(from, nullptr, to, nullptr, kChunk, 0);
      // These errors mean the kernel can't copy between these two files, so the loop changes to
      // read and write. The null offsets make copy_file_range advance both file positions, so the
      // change can happen midway without repeating or losing data.
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernel_copy = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(kChunk);
      n = ::read(from, buffer.data(), buffer.size());
      // write may take fewer bytes than offered, so the rest of the chunk is offered again before
      // the next read.
      for (ssize_t written = 0; n > 0 && written < n;) {
        const ssize_t w = ::write(to, buffer.data() + written, static_cast<std::size_t>(n - written));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        written += w;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    done += static_cast<std::uint64_t>(n);
    if (progress) progress(done);
  }
}

// Returns 0 or an errno value. cloned is set only once both files are open, so the caller has to
// initialise it.
int copy_pass(const char* source, const char* destination, file_copier::CopyFlags flags, bool& cloned,
              const CancelFlag& cancel, const CopyProgress& progress) {
  if (cancelled(cancel)) return ECANCELED;
  Fd from(::open(source, O_RDONLY | O_CLOEXEC));
  if (!from.ok()) return errno;
  struct stat st {};
  if (::fstat(from.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  // The source's bits, less what a package holding the copy withholds.
  const mode_t mode = package_file_mode(destination, st.st_mode & 07777);
  Fd to(::open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!to.ok()) return errno;

  // A clone shares the source's blocks instead of copying bytes. If the file system refuses, the
  // pass goes on with an ordinary copy.
  cloned = flags == file_copier::CopyFlags::clone && ::ioctl(to.get(), FICLONE, from.get()) == 0;
  if (cloned) {
    if (progress) progress(static_cast<std::uint64_t>(st.st_size));
  } else if (const int e = copy_data(from.get(), to.get(), cancel, progress)) {
    return e;
  }
  // Set again because the process's umask may have removed bits when the file was created.
  if (::fchmod(to.get(), mode) != 0) return errno;
  if (flags != file_copier::CopyFlags::data_and_stat)
    if (const int e = copy_xattrs(from.get(), to.get())) return e;
  // Comes after the data, since writing would move the modification time.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::futimens(to.get(), times) != 0) return errno;
  return 0;
}

}  // namespace

// System and generic codes are errno values and share the wording of the other messages here;
// other categories supply their own text.
std::string io_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category())
    return errno_text(error.value());
  return error.message();
}

namespace file_copier {

// In the destination's own folder, so the later rename stays within one directory. The leading dot
// hides the file from ordinary listings.
std::filesystem::path temporary_url(const std::filesystem::path& destination) {
  return destination.parent_path() / ("." + file_name(destination) + ".vantle-copy");
}

// The value is true when the file was cloned, the reverse of what copy returns. On failure the
// destination is unlinked, because a partial file left behind would make the exclusive create of a
// second attempt fail.
Result<bool, CopyError> attempt(const std::filesystem::path& source, const std::filesystem::path& destination,
                                CopyFlags flags, const CancelFlag& cancel, const CopyProgress& progress) {
  bool cloned = false;
  const int error = copy_pass(c_path(source), c_path(destination), flags, cloned, cancel, progress);
  if (error == 0) return cloned;
  ::unlink(c_path(destination));
  // A raised flag wins over the errno, so a failure during cancellation is reported as a
  // cancellation.
  if (error == ECANCELED || cancelled(cancel)) return unexpected(CopyError::cancel());
  return unexpected(CopyError::failed(fmt::format("Couldn't copy {} to {}: {}.", project_folder::path_text(source),
                                                  project_folder::path_text(destination), errno_text(error))));
}

// True means bytes were copied, false means the file was cloned. The second attempt leaves out
// extended attributes, so a destination that can't store them still gets the data, and its
// progress starts again from 0. When both fail, the first error is the one reported.
Result<bool, CopyError> copy(const std::filesystem::path& source, const std::filesystem::path& destination, bool clone,
                             const CancelFlag& cancel, const CopyProgress& progress) {
  auto first = attempt(source, destination, clone ? CopyFlags::clone : CopyFlags::everything, cancel, progress);
  if (first) return !*first;
  if (first.error().cancelled) return unexpected(std::move(first).error());
  auto second = attempt(source, destination, CopyFlags::data_and_stat, cancel, progress);
  if (second) return true;
  if (second.error().cancelled) return unexpected(std::move(second).error());
  return unexpected(std::move(first).error());
}

Result<bool, std::string> move_into_place(const std::filesystem::path& temporary,
                                          const std::filesystem::path& destination) {
  auto moved = rename_without_replacing(c_path(temporary), c_path(destination));
  if (moved) return true;
  // An occupied destination is an answer, not an error: false leaves the temporary file for the
  // caller to deal with.
  if (moved.error() == std::errc::file_exists) return false;
  return unexpected(fmt::format("Couldn't move {} into place at {}: {}.", file_name(temporary),
                                project_folder::path_text(destination), io_text(moved.error())));
}

// Hashes in chunks, so memory use doesn't grow with the file. The kernel is advised to drop the
// file's cached pages before reading and after each chunk, which keeps a large file from crowding
// out the page cache.
Result<std::string, CopyError> sha256(const std::filesystem::path& path, const CancelFlag& cancel,
                                      const CopyProgress& progress) {
  const auto failed = [&](int error) {
    return unexpected(
        CopyError::failed(fmt::format("Couldn't read {}: {}.", project_folder::path_text(path), errno_text(error))));
  };
  Fd file(::open(c_path(path), O_RDONLY | O_CLOEXEC));
  if (!file.ok()) return failed(errno);
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
  std::vector<char> buffer(kChunk);
  Sha256 hash;
  std::uint64_t total = 0;
  for (;;) {
    if (cancelled(cancel)) return unexpected(CopyError::cancel());
    const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    total += static_cast<std::uint64_t>(n);
    // Pages already hashed are of no further use to anyone.
    ::posix_fadvise(file.get(), 0, static_cast<off_t>(total), POSIX_FADV_DONTNEED);
    if (progress) progress(total);
  }
  return lowercase_hex(hash.finish());
}

void keep_date(const std::filesystem::path& path, Date date) {
  struct stat st {};
  if (::stat(c_path(path), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const double t = date.seconds + Date::unix_offset;
  const double current = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
  // Dates equal to the millisecond are left alone, so the rounding of a double doesn't cause a
  // rewrite.
  if (std::floor(current * 1000) == std::floor(t * 1000)) return;
  // Rounding down keeps the nanoseconds non-negative before 1970 too: -1.25 becomes -2 s and 0.75
  // s. UTIME_OMIT leaves the access time as it is.
  const double whole = std::floor(t);
  const struct timespec times[2] = {{0, UTIME_OMIT},
                                    {static_cast<time_t>(whole), static_cast<long>((t - whole) * 1e9)}};
  ::utimensat(AT_FDCWD, c_path(path), times, 0);
}

// Links are followed, and anything but a regular file gives none. The date is moved from the Unix
// epoch to that of Date, the reverse of keep_date.
std::optional<FileFacts> file_info(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(c_path(path), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileFacts{
      static_cast<std::uint64_t>(st.st_size),
      Date{static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9 - Date::unix_offset}};
}

// Numbers up to 1 give the path unchanged; 2 turns "a/clip.mov" into "a/clip 2.mov". Whether the
// new name is free isn't checked here.
std::string alongside(std::string_view path, std::int64_t number) {
  if (number <= 1) return std::string(path);
  const std::size_t slash = path.rfind('/');
  const std::string_view front = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  const std::string_view name = path.substr(front.size());
  // The first and last characters are left out of the search, so ".hidden" and "name." count as
  // having no extension and get the number at the end. The index found is one less than the dot's
  // place in the name, hence the + 1 and + 2 below.
  const std::size_t dot = name.size() > 2 ? name.substr(1, name.size() - 2).rfind('.') : std::string_view::npos;
  if (dot == std::string_view::npos) return fmt::format("{}{} {}", front, name, number);
  return fmt::format("{}{} {}.{}", front, name.substr(0, dot + 1), number, name.substr(dot + 2));
}

}  // namespace file_copier
}  // namespace corvelin
